#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/PropertyList.h"

namespace testsupport {

namespace {
// The roots alive now, newest last, and the root that was set before the first of them: a test
// that replaces its root (a new one made before the old one goes) stays on the newest.
std::vector<const TempMacRoot *> &liveRoots()
{
    static std::vector<const TempMacRoot *> roots;
    return roots;
}

QTemporaryDir *processDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/dovrel-test-XXXXXX"));
    return &dir;
}
} // namespace

void prepareTestProcess()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString base = processDir()->path();
    QDir().mkpath(base + QStringLiteral("/home"));
    QDir().mkpath(base + QStringLiteral("/config"));
    QDir().mkpath(base + QStringLiteral("/root"));
    qputenv("HOME", QFile::encodeName(base + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
    qputenv("DOVREL_SYSTEM_ROOT", QFile::encodeName(base + QStringLiteral("/root")));
    // The open-files channel of every Dovrel a test starts lies here, so that it never meets a
    // Dovrel running outside the test (and hands that one nothing).
    QDir().mkpath(base + QStringLiteral("/runtime"));
    QFile::setPermissions(base + QStringLiteral("/runtime"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + QStringLiteral("/runtime")));
    platform::Bundle::setMainBundlePath(QStringLiteral(DOVREL_TEST_BUNDLE));
    // The update check of every launch in a test, child processes included, goes to a loopback
    // port where nothing listens, never to the maker's server.
    platform::writePropertyListFile(base + QStringLiteral("/config/.GlobalPreferences.plist"),
        QVariantMap { { QStringLiteral("ServerHost"), QStringLiteral("127.0.0.1:1") } });
}

TempMacRoot::TempMacRoot()
    : m_dir(
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/dovrel-root-XXXXXX")))
    , m_previousRoot(qgetenv("DOVREL_SYSTEM_ROOT"))
{
    if (!liveRoots().empty())
        m_previousRoot = liveRoots().front()->m_previousRoot;
    liveRoots().push_back(this);
    qputenv("DOVREL_SYSTEM_ROOT", QFile::encodeName(m_dir->path()));
    for (const char *folder : { ".Trash", "Desktop", "Documents", "Downloads" })
        QDir().mkpath(homePath() + QLatin1Char('/') + QLatin1String(folder));
    QDir().mkpath(path() + QStringLiteral("/Volumes"));
}

TempMacRoot::~TempMacRoot()
{
    auto &roots = liveRoots();
    roots.erase(std::remove(roots.begin(), roots.end(), this), roots.end());
    qputenv("DOVREL_SYSTEM_ROOT",
        roots.empty() ? m_previousRoot : platform::encodePath(roots.back()->path()));
    // QTemporaryDir lists names through QFile::decodeName, which cannot remove one that is not
    // UTF-8; the platform's own removal can.
    platform::FileManager::defaultManager().removeItemAtPath(m_dir->path());
}

QString TempMacRoot::path() const
{
    return m_dir->path();
}

QString TempMacRoot::homePath() const
{
    return path() + QStringLiteral("/Users/") + platform::loginName();
}

QString TempMacRoot::trashPath() const
{
    return homePath() + QStringLiteral("/.Trash");
}

QString TempMacRoot::addVolume(const QString &name)
{
    const QString volume = path() + QStringLiteral("/Volumes/") + name;
    QDir().mkpath(volume);
    return volume;
}

QString TempMacRoot::writeFile(const QString &relativePath, const QByteArray &bytes)
{
    const QString full = path() + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return full;
}

QString TempMacRoot::makeFolder(const QString &relativePath)
{
    const QString full = path() + QLatin1Char('/') + relativePath;
    QDir().mkpath(full);
    return full;
}

namespace {
bool writeNewFile(const QByteArray &path, const QByteArray &bytes, ino_t *inode)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size()
        && ::fstat(fd, &st) == 0;
    *inode = st.st_ino;
    return ::close(fd) == 0 && written;
}
} // namespace

bool replaceFile(const QString &path, const QByteArray &bytes, Replacement how, bool *sameInode)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat before
    {
    };
    if (::lstat(target.constData(), &before) != 0)
        return false;
    ino_t inode = 0;
    bool done = false;
    if (how == Replacement::MadeAgain) {
        if (::unlink(target.constData()) != 0)
            return false;
        // The file system hands out its lowest free inode: free ones below the old one are taken
        // by fillers, so that the new item gets the old one's.
        QList<QByteArray> fillers;
        for (int i = 0; i < 64 && !done; ++i) {
            const QByteArray filler = target + ".filler" + QByteArray::number(i);
            if (!writeNewFile(filler, bytes, &inode))
                break;
            fillers.append(filler);
            if (inode == before.st_ino)
                done = ::rename(filler.constData(), target.constData()) == 0;
        }
        for (const QByteArray &filler : std::as_const(fillers))
            ::unlink(filler.constData());
    }
    if (!done) {
        const QByteArray made = target + ".replacement";
        if (!writeNewFile(made, bytes, &inode)
            || ::rename(made.constData(), target.constData()) != 0)
            return false;
    }
    struct stat after
    {
    };
    if (::lstat(target.constData(), &after) != 0)
        return false;
    if (sameInode)
        *sameInode = after.st_dev == before.st_dev && after.st_ino == before.st_ino;
    return true;
}

bool makeFifo(const QString &path)
{
    return mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

bool makeSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

bool writeCachedThumbnail(
    const QString &cacheFile, const QSize &size, QRgb colour, const QString &uri, qint64 mtime)
{
    QDir().mkpath(QFileInfo(cacheFile).absolutePath());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    if (!uri.isNull())
        image.setText(QStringLiteral("Thumb::URI"), uri);
    image.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
    return image.save(cacheFile, "PNG");
}

namespace {

// Adds or takes away flags of an item (a file or a folder, never a link or a special file).
bool changeFlags(const QString &path, int add, int take)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = (flags | add) & ~take;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

} // namespace

RemovalFlag::RemovalFlag(const QString &path, Kind kind)
    : m_path(path)
    , m_flag(kind == Immutable ? FS_IMMUTABLE_FL : FS_APPEND_FL)
{
    m_set = changeFlags(m_path, m_flag, 0);
}

RemovalFlag::~RemovalFlag()
{
    if (m_set)
        changeFlags(m_path, 0, m_flag);
}

QString nobodyIds()
{
    const passwd *entry = getpwnam("nobody");
    return entry ? QStringLiteral("%1:%2").arg(entry->pw_uid).arg(entry->pw_gid) : QString();
}

QString moveHelperPath()
{
    return buildDir() + QStringLiteral("/tests/movehelper");
}

QString runMoveHelper(const QStringList &arguments, int timeoutMs)
{
    QProcess helper;
    helper.start(moveHelperPath(), arguments);
    helper.closeWriteChannel();
    if (!helper.waitForFinished(timeoutMs)) {
        helper.kill();
        helper.waitForFinished();
    }
    return QString::fromLocal8Bit(helper.readAllStandardOutput()).trimmed();
}

QString buildDir()
{
    return QStringLiteral(DOVREL_BUILD_DIR);
}

QString screensDir()
{
    const QString dir = buildDir() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    return dir;
}

QByteArray binaryListWithANull(const QVariantMap &settings, const QString &nullKey)
{
    QVariantMap withNull = settings;
    withNull.insert(nullKey, QStringLiteral("\x01\x02\x03"));
    QByteArray bytes
        = platform::serializePropertyList(withNull, platform::PropertyListFormat::Binary);
    // The three-character string's marker becomes the null object's; its characters stay behind,
    // referred to by nothing.
    const qsizetype at = bytes.indexOf("\x53\x01\x02\x03");
    if (at >= 0)
        bytes[at] = '\0';
    return bytes;
}

} // namespace testsupport
