#include "tests/support/FtpServer.h"

#include <QDir>

namespace testsupport {

namespace {

const char serverScript[] = R"(
import logging, os, sys, time
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.basicConfig(level=logging.ERROR)
home, user, password = sys.argv[1:4]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, home, perm='elradfmw')
FTPHandler.authorizer = authorizer
server = FTPServer(('127.0.0.1', 0), FTPHandler)
print(server.address[1], flush=True)
parent = os.getppid()
deadline = time.time() + 120
while time.time() < deadline and os.getppid() == parent:
    server.serve_forever(timeout=0.1, blocking=False, handle_exit=False)
server.close_all()
)";

} // namespace

FtpServer::FtpServer(const QString &user, const QString &password)
    : m_home(
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/dovrel-ftp-XXXXXX")))
{
    QDir(m_home->path()).mkpath(QStringLiteral("XGCrashFiles"));
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromLatin1(serverScript), m_home->path(), user,
            password });
    if (!m_process.waitForStarted(10000))
        return;
    for (int i = 0; i < 200 && m_process.state() == QProcess::Running && !m_process.canReadLine();
         ++i)
        m_process.waitForReadyRead(100);
    m_port = quint16(m_process.readLine().trimmed().toUInt());
}

FtpServer::~FtpServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QString FtpServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

} // namespace testsupport
