#include "platform/OpenFilesChannel.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/Application.h"
#include "platform/PathCodec.h"

namespace platform {

namespace {

constexpr int connectTimeoutMs = 2000;
constexpr quint32 maximumPaths = 100000;
constexpr quint32 maximumPathBytes = 1 << 16;
constexpr qsizetype maximumRequestBytes = qsizetype(64) << 20;

bool peerIsThisUser(const QLocalSocket &socket)
{
    ucred credentials {};
    socklen_t size = sizeof(credentials);
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size)
        != 0)
        return false;
    return credentials.uid == getuid();
}

QByteArray encodeRequest(const QStringList &paths)
{
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out << quint32(paths.size());
    for (const QString &path : paths)
        out << encodePath(path);
    return request;
}

// The paths of a complete request; false while more bytes are needed or when it is malformed
// (then *malformed is set).
bool decodeRequest(const QByteArray &bytes, QStringList *paths, bool *malformed)
{
    QDataStream in(bytes);
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok)
        return false;
    if (count > maximumPaths) {
        *malformed = true;
        return false;
    }
    QStringList found;
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        in >> length;
        if (in.status() != QDataStream::Ok)
            return false;
        if (length == 0xffffffffu || length > maximumPathBytes) {
            *malformed = true;
            return false;
        }
        QByteArray path(qsizetype(length), Qt::Uninitialized);
        if (in.readRawData(path.data(), int(length)) != int(length))
            return false;
        found.append(decodePath(path));
    }
    *paths = found;
    return true;
}

} // namespace

QString openFilesChannelName(const QString &bundleIdentifier)
{
    const QString runtime = decodePath(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QStringLiteral("%1/%2.openfiles").arg(runtime, bundleIdentifier);
    return QStringLiteral("%1/%2-%3.openfiles")
        .arg(QDir::tempPath(), bundleIdentifier)
        .arg(getuid());
}

bool handOpenFilesToRunningInstance(const QString &channel, const QStringList &paths)
{
    QLocalSocket socket;
    socket.connectToServer(channel);
    if (!socket.waitForConnected(connectTimeoutMs) || !peerIsThisUser(socket))
        return false;
    socket.write(encodeRequest(paths));
    if (!socket.waitForBytesWritten(connectTimeoutMs))
        return false;
    // The running instance answers once it has taken the request.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(connectTimeoutMs))
            return false;
    }
    return socket.read(1) == "1";
}

OpenFilesListener::OpenFilesListener(const QString &channel, QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(channel)) {
        // A socket that nobody accepts on was left by an instance that ended; one that still
        // accepts belongs to a live instance that was too busy to answer, and stays its own.
        QLocalSocket probe;
        probe.connectToServer(channel);
        if (!probe.waitForConnected(500)) {
            QLocalServer::removeServer(channel);
            m_server->listen(channel);
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &OpenFilesListener::accept);
}

OpenFilesListener::~OpenFilesListener() = default;

bool OpenFilesListener::isListening() const
{
    return m_server->isListening();
}

void OpenFilesListener::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        readFrom(socket);
    }
}

void OpenFilesListener::readFrom(QLocalSocket *socket)
{
    QByteArray buffered = socket->property("request").toByteArray() + socket->readAll();
    QStringList paths;
    bool malformed = false;
    if (!decodeRequest(buffered, &paths, &malformed)) {
        if (malformed || buffered.size() > maximumRequestBytes)
            socket->abort();
        else
            socket->setProperty("request", buffered);
        return;
    }
    socket->setProperty("request", QVariant());
    socket->write("1");
    socket->flush();
    // The request runs from the event loop, never inside the socket's own signal.
    QTimer::singleShot(0, this, [paths] { Application::shared().reopen(paths); });
}

QStringList openFilesFromArguments(int argc, char **argv)
{
    QString current;
    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        const QString argument = decodePath(QByteArrayView(argv[i]));
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        if (argument.startsWith(QLatin1Char('/'))) {
            paths.append(argument);
            continue;
        }
        if (current.isNull()) {
            std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
            current = cwd ? decodePath(QByteArrayView(cwd.get())) : QString();
        }
        paths.append(current + QLatin1Char('/') + argument);
    }
    return paths;
}

} // namespace platform
