#include "places/TrashFolders.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/FileManager.h"
#include "platform/FolderWalk.h"
#include "platform/Log.h"
#include "platform/PathCodec.h"
#include "platform/SystemTools.h"
#include "platform/Task.h"
#include "platform/Workspace.h"

QString homeTrashPath()
{
    return platform::rootedPath(QStringLiteral("/Users/%1/.Trash").arg(platform::loginName()));
}

QString homeTrashRecordFilePath()
{
    return homeTrashPath() + QStringLiteral("/.DS_Store");
}

QStringList trashVolumePaths(const QStringList &mountedVolumes)
{
    const QString root = platform::systemRoot();
    const QString startupVolume = root.isEmpty() ? QStringLiteral("/") : root;
    QStringList volumes;
    for (const QString &volume : mountedVolumes) {
        if (volume != startupVolume
            && volume.contains(QLatin1String("/Volumes/"), Qt::CaseInsensitive))
            volumes.append(volume);
    }
    return volumes;
}

QStringList trashVolumePaths()
{
    return trashVolumePaths(platform::Workspace::shared().mountedLocalVolumePaths());
}

QString volumeTrashRoot(const QString &volumePath)
{
    return volumePath + QStringLiteral("/.Trashes");
}

QStringList volumeTrashFolders(const QString &volumePath)
{
    return { volumeTrashRoot(volumePath) + QStringLiteral("/501"),
        volumeTrashRoot(volumePath) + QStringLiteral("/502") };
}

quint64 duOutputToBytes(const QByteArray &output)
{
    quint64 blocks = 0;
    for (const char c : output) {
        if (c < '0' || c > '9')
            break;
        const quint64 digit = quint64(c - '0');
        if (blocks > (~quint64(0) - digit) / 10)
            return ~quint64(0); // a number too long for 64 bits saturates
        blocks = blocks * 10 + digit;
    }
    if (blocks > ~quint64(0) / 1024)
        return ~quint64(0);
    return blocks * 1024;
}

namespace {

const QStringList duArguments { QStringLiteral("-k"), QStringLiteral("-d"), QStringLiteral("0") };

// The tool's exit status is not looked at: whatever total it printed counts.
quint64 measured(const platform::TaskResult &result)
{
    return duOutputToBytes(result.standardOutput);
}

// The folder entry `name` of the folder open at `folder`, opened without following a link: its
// descriptor, or -1 with the reason.
int openChildFolder(int folder, const QByteArray &name, QString *why)
{
    auto refuse = [why](const char *reason) {
        if (why)
            *why = QLatin1String(reason);
        return -1;
    };
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/'))
        return refuse("a \".\" or \"..\" on the way");
    struct stat st
    {
    };
    if (fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return refuse("missing");
    if (S_ISLNK(st.st_mode))
        return refuse("a symbolic link on the way");
    if (!S_ISDIR(st.st_mode))
        return refuse("not a folder");
    const int fd
        = openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return refuse(errno == ELOOP ? "a symbolic link on the way" : "cannot be opened");
    return fd;
}

bool isMissing(const QString &why)
{
    return why == QLatin1String("missing");
}

} // namespace

quint64 measurePathSize(const QString &path)
{
    const platform::FileManager &files = platform::FileManager::defaultManager();
    bool isDirectory = false;
    if (files.fileExistsAtPath(path, &isDirectory) && isDirectory)
        return measured(
            platform::runTask(QStringLiteral("/usr/bin/du"), QStringList(duArguments) << path));
    const auto attributes = files.attributesOfItemAtPath(path);
    return attributes ? attributes->size : 0;
}

uid_t trashOwnerUid()
{
    const QByteArray name = platform::encodePath(platform::loginName());
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry {};
    passwd *result = nullptr;
    if (getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &result) == 0 && result)
        return result->pw_uid;
    return getuid();
}

// ---------------------------------------------------------------- VettedTrashFolder

VettedTrashFolder::VettedTrashFolder(int fd, const QString &path)
    : m_fd(fd)
    , m_path(path)
{ }

VettedTrashFolder::~VettedTrashFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::shared_ptr<VettedTrashFolder> VettedTrashFolder::open(
    const QString &path, uid_t owner, QString *why)
{
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return std::shared_ptr<VettedTrashFolder>();
    };
    const QString root = platform::systemRoot();
    if (!path.startsWith(root + QLatin1Char('/')))
        return refuse(QStringLiteral("not below the system root"));
    const QStringList components
        = path.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.isEmpty())
        return refuse(QStringLiteral("not a trash folder"));

    // Down from the root through descriptors, one name at a time, refusing every link on the way.
    const QByteArray base = platform::encodePath(root.isEmpty() ? QStringLiteral("/") : root);
    int fd = ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return refuse(QStringLiteral("the system root cannot be opened"));
    for (const QString &component : components) {
        QString reason;
        const int next = openChildFolder(fd, platform::encodePath(component), &reason);
        ::close(fd);
        if (next < 0)
            return refuse(reason);
        fd = next;
    }
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || (st.st_uid != owner && st.st_uid != 0)) {
        ::close(fd);
        return refuse(QStringLiteral("owned by another user"));
    }
    return std::shared_ptr<VettedTrashFolder>(new VettedTrashFolder(fd, path));
}

std::shared_ptr<VettedTrashFolder> VettedTrashFolder::open(const QString &path, QString *why)
{
    return open(path, trashOwnerUid(), why);
}

std::shared_ptr<VettedTrashFolder> VettedTrashFolder::openForUse(
    const QString &path, QString *refusal)
{
    QString why;
    auto folder = open(path, &why);
    if (!folder && !isMissing(why)) {
        platform::log(QStringLiteral("Skipped the trash folder %1: %2").arg(path, why));
        if (refusal)
            *refusal = why;
    }
    return folder;
}

std::shared_ptr<VettedTrashFolder> VettedTrashFolder::openVolumeTrashForUse(const QString &path)
{
    const QString trashes = path.left(path.lastIndexOf(QLatin1Char('/')));
    return openForUse(trashes) ? openForUse(path) : nullptr;
}

std::shared_ptr<VettedTrashFolder> VettedTrashFolder::subfolder(const QString &name) const
{
    const QByteArray bytes = platform::encodePath(name);
    if (platform::entryIsMountPoint(m_fd, bytes))
        return nullptr;
    const int fd = openChildFolder(m_fd, bytes, nullptr);
    if (fd < 0)
        return nullptr;
    return std::shared_ptr<VettedTrashFolder>(new VettedTrashFolder(fd, entryPath(name)));
}

QString VettedTrashFolder::entryPath(const QString &name) const
{
    return m_path + QLatin1Char('/') + name;
}

QStringList VettedTrashFolder::entryNames(bool *ok) const
{
    std::vector<QByteArray> names;
    const bool read = platform::readFolderNames(m_fd, &names);
    if (ok)
        *ok = read;
    QStringList decoded;
    decoded.reserve(qsizetype(names.size()));
    for (const QByteArray &name : names)
        decoded.append(platform::decodePath(name));
    return decoded;
}

std::optional<struct stat> VettedTrashFolder::entryStatus(
    const QString &name, bool followLink) const
{
    struct stat st
    {
    };
    const QByteArray bytes = platform::encodePath(name);
    if (bytes.isEmpty() || bytes.contains('\0')
        || fstatat(m_fd, bytes.constData(), &st, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return st;
}

bool VettedTrashFolder::entryStands(const QString &name) const
{
    return entryStatus(name).has_value();
}

bool VettedTrashFolder::entryExists(const QString &name) const
{
    return entryStatus(name, true).has_value();
}

std::optional<platform::ItemIdentity> VettedTrashFolder::entryIdentity(const QString &name) const
{
    const QByteArray bytes = platform::encodePath(name);
    if (bytes.isEmpty())
        return std::nullopt;
    return platform::itemIdentityAt(m_fd, bytes);
}

void VettedTrashFolder::removeEntry(const QString &name) const
{
    if (platform::entryIsMountPoint(m_fd, platform::encodePath(name)))
        return;
    platform::runTaskInFolder(m_fd, QStringLiteral("rm"),
        { QStringLiteral("-rf"), QStringLiteral("--one-file-system"),
            platform::entryArgument(name) });
}

quint64 VettedTrashFolder::measureEntry(const QString &name) const
{
    const auto followed = entryStatus(name, true);
    if (followed && S_ISDIR(followed->st_mode))
        return measured(platform::runTaskInFolder(m_fd, QStringLiteral("/usr/bin/du"),
            QStringList(duArguments) << platform::entryArgument(name)));
    const auto itself = entryStatus(name);
    return itself ? quint64(itself->st_size) : 0;
}

void VettedTrashFolder::clearImmutableFlags(const QString &name) const
{
    platform::runClearImmutableFlags(m_fd, name);
}

void VettedTrashFolder::secureRemoveEntry(const QString &name) const
{
    platform::runSecureRemove(m_fd, name);
}

void VettedTrashFolder::eraseFolderEntryFiles(const QString &name) const
{
    eraseFolderFilesBelow(m_fd, name);
}

void eraseFolderFilesBelow(int folder, const QString &name)
{
    platform::walkFolderTree(
        folder, platform::encodePath(name), [](const platform::WalkItem &item) {
            if (item.depth == 0)
                return S_ISDIR(item.status.st_mode);
            // Hidden entries are neither erased nor entered.
            if (item.name.startsWith('.'))
                return false;
            if (!S_ISDIR(item.status.st_mode))
                platform::runSecureRemove(item.folder, platform::decodePath(item.name));
            return true;
        });
}
