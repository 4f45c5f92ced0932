#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// A local FTP server (pyftpdlib under /usr/bin/python3) on the loopback interface, for one test:
// one account whose home is a fresh folder holding "XGCrashFiles". It listens on a free port, stops
// when the object goes, when the test program ends, or by itself after two minutes.
class FtpServer
{
public:
    FtpServer(const QString &user, const QString &password);
    ~FtpServer();

    bool isRunning() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString address() const; // "127.0.0.1:<port>"
    QString homePath() const { return m_home->path(); }

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace testsupport
