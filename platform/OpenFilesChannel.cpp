#include "platform/OpenFilesChannel.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include "platform/Application.h"
#include "platform/Log.h"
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

// How many names are tried for the channel's folder in the temporary folder: <id>-<uid>, then
// <id>-<uid>.1 and on, past names that others hold.
constexpr int privateFolderNames = 16;

// A real folder (no link) of this user's own that only this user can enter or write: mode 0700.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat info
    {
    };
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == geteuid() && (info.st_mode & 07777) == S_IRWXU;
}

// A folder where no one else can rename or remove an entry of ours: one that only its owner (this
// user or root) can write, or a sticky one such as /tmp.
bool othersCannotReplaceEntriesOf(const QByteArray &path)
{
    struct stat info
    {
    };
    if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (info.st_uid != 0 && info.st_uid != geteuid())
        return false;
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0;
}

// Makes the folder with mode 0700, whatever the umask; false when it could not be made (one of
// that name is there already, or the parent refuses).
bool makePrivateFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), S_IRWXU) != 0)
        return false;
    const int folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool made = ::fchmod(folder, S_IRWXU) == 0;
    ::close(folder);
    return made && isPrivateFolder(path);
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
    if (bundleIdentifier.isEmpty() || bundleIdentifier.contains(QLatin1Char('/')))
        return {};
    const QString folder = privateChannelFolder(bundleIdentifier);
    return folder.isEmpty() ? QString()
                            : QStringLiteral("%1/%2.openfiles").arg(folder, bundleIdentifier);
}

QString privateChannelFolder(const QString &bundleIdentifier)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateFolder(runtime))
        return decodePath(runtime);

    const QByteArray temporary = encodePath(QDir::tempPath());
    if (!othersCannotReplaceEntriesOf(temporary)) {
        log(QStringLiteral("The temporary folder %1 lets others replace what lies in it: Dovrel "
                           "starts without looking for a running copy")
                .arg(QDir::tempPath()));
        return {};
    }
    const QByteArray base
        = temporary + '/' + encodePath(bundleIdentifier) + '-' + QByteArray::number(getuid());
    for (int n = 0; n < privateFolderNames; ++n) {
        const QByteArray folder = n == 0 ? base : base + '.' + QByteArray::number(n);
        if (makePrivateFolder(folder) || isPrivateFolder(folder))
            return decodePath(folder);
    }
    log(QStringLiteral("No folder of this user's own can be had for the channel to a running "
                       "copy (%1 and the names after it are taken): Dovrel starts without one")
            .arg(decodePath(base)));
    return {};
}

bool handOpenFilesToRunningInstance(const QString &channel, const QStringList &paths)
{
    if (channel.isEmpty())
        return false;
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
    if (channel.isEmpty())
        return;
    // No socket options: with them Qt binds beside the name and renames the socket over it, which
    // would take the place of a live instance's socket. The folder keeps others out.
    // The program ends without running destructors: the socket goes when the event loop ends.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, m_server, &QLocalServer::close);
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
