#include "places/TrashFolders.h"

#include <algorithm>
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

// How a folder is held: only to find names in it (a folder on the way, which may lack the read
// bit, as a volume's ".Trashes" of mode 1333 does), or also to list them (a trash folder).
enum class FolderAccess { Search, Read };

// The folder entry `name` of the folder open at `folder`, reached through no link: its descriptor,
// or -1 with the reason. `status` gets what the descriptor itself says of the folder.
int openChildFolder(
    int folder, const QByteArray &name, FolderAccess access, QString *why, struct stat *status)
{
    auto refuse = [why](const char *reason) {
        if (why)
            *why = QLatin1String(reason);
        return -1;
    };
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\0'))
        return refuse("a \".\" or \"..\" on the way");
    const int mode = access == FolderAccess::Read ? O_RDONLY : O_PATH;
    const int fd = openat(folder, name.constData(), mode | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Why it failed, for the reason alone: nothing is opened by this look.
        struct stat st
        {
        };
        if (fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return refuse("missing");
        if (S_ISLNK(st.st_mode))
            return refuse("a symbolic link on the way");
        if (!S_ISDIR(st.st_mode))
            return refuse("not a folder");
        return refuse("cannot be opened");
    }
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        ::close(fd);
        return refuse("not a folder");
    }
    if (status)
        *status = st;
    return fd;
}

bool isMissing(const QString &why)
{
    return why == QLatin1String("missing");
}

// Where a folder lies among a volume's trash folders, by the names of its path. The home Trash
// ("/Users/<login>/.Trash") is never one, whatever the login name.
enum class VolumeTrashPlace {
    None, // not a volume trash folder
    Trashes, // a volume's ".Trashes"
    UserFolder, // a user's folder in ".Trashes", named by the user id
};

VolumeTrashPlace volumeTrashPlace(const QStringList &components)
{
    const QLatin1String trashes(".Trashes");
    const QString &last = components.last();
    if (last == trashes)
        return VolumeTrashPlace::Trashes;
    const bool userId
        = std::all_of(last.cbegin(), last.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (userId && components.size() >= 2 && components[components.size() - 2] == trashes)
        return VolumeTrashPlace::UserFolder;
    return VolumeTrashPlace::None;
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

namespace {

// The vetting of a trash folder (see VettedTrashFolder): its descriptor, held with `access`, or -1
// with the reason.
int vetTrashFolder(const QString &path, uid_t owner, FolderAccess access, QString *why)
{
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return -1;
    };
    const QString root = platform::systemRoot();
    if (!path.startsWith(root + QLatin1Char('/')))
        return refuse(QStringLiteral("not below the system root"));
    const QStringList components
        = path.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.isEmpty())
        return refuse(QStringLiteral("not a trash folder"));
    const VolumeTrashPlace place = volumeTrashPlace(components);

    // Down from the root through descriptors, one name at a time, refusing every link on the way.
    // The folders on the way are only searched, so that one without the read bit can be passed.
    const QByteArray base = platform::encodePath(root.isEmpty() ? QStringLiteral("/") : root);
    int fd = ::open(base.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return refuse(QStringLiteral("the system root cannot be opened"));
    struct stat above
    {
    };
    struct stat st
    {
    };
    for (qsizetype i = 0; i < components.size(); ++i) {
        above = st;
        const bool last = i + 1 == components.size();
        QString reason;
        const int next = openChildFolder(fd, platform::encodePath(components[i]),
            last ? access : FolderAccess::Search, &reason, &st);
        ::close(fd);
        if (next < 0)
            return refuse(reason);
        fd = next;
    }
    auto ownerOrRoot = [owner](const struct stat &folder) {
        return folder.st_uid == owner || folder.st_uid == 0;
    };
    // Root's ownership is accepted for volume trash folders alone, as the system makes them: the
    // home Trash belongs to its user.
    const bool ownedRightly
        = place == VolumeTrashPlace::None ? st.st_uid == owner : ownerOrRoot(st);
    if (!ownedRightly) {
        ::close(fd);
        return refuse(QStringLiteral("owned by another user"));
    }
    if (place == VolumeTrashPlace::UserFolder && !ownerOrRoot(above)) {
        ::close(fd);
        return refuse(QStringLiteral("its .Trashes is owned by another user"));
    }
    return fd;
}

void logSkipped(const QString &path, const QString &why)
{
    platform::log(QStringLiteral("Skipped the trash folder %1: %2").arg(path, why));
}

} // namespace

std::shared_ptr<VettedTrashFolder> VettedTrashFolder::open(
    const QString &path, uid_t owner, QString *why)
{
    const int fd = vetTrashFolder(path, owner, FolderAccess::Read, why);
    if (fd < 0)
        return nullptr;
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
        logSkipped(path, why);
        if (refusal)
            *refusal = why;
    }
    return folder;
}

std::shared_ptr<VettedTrashFolder> VettedTrashFolder::openVolumeTrashForUse(const QString &path)
{
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.isEmpty() || volumeTrashPlace(components) != VolumeTrashPlace::UserFolder) {
        logSkipped(path, QStringLiteral("not a volume trash folder"));
        return nullptr;
    }
    const QString trashes = path.left(path.lastIndexOf(QLatin1Char('/')));
    // ".Trashes" is only passed on the way (the vetting of the user's folder checks it again), so
    // it need not be readable; a refused one is named as such.
    QString why;
    const int passable = vetTrashFolder(trashes, trashOwnerUid(), FolderAccess::Search, &why);
    if (passable < 0) {
        if (!isMissing(why))
            logSkipped(trashes, why);
        return nullptr;
    }
    ::close(passable);
    return openForUse(path);
}

std::shared_ptr<VettedTrashFolder> VettedTrashFolder::subfolder(const QString &name) const
{
    const QByteArray bytes = platform::encodePath(name);
    if (platform::entryIsMountPoint(m_fd, bytes))
        return nullptr;
    const int fd = openChildFolder(m_fd, bytes, FolderAccess::Read, nullptr, nullptr);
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

bool VettedTrashFolder::removeEntry(
    const QString &name, const std::optional<platform::ItemIdentity> &expected) const
{
    return platform::removeTreeAt(m_fd, platform::encodePath(name), expected);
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
    platform::clearImmutableFlagsBelow(m_fd, platform::encodePath(name));
}

void VettedTrashFolder::secureRemoveEntry(
    const QString &name, const std::optional<platform::ItemIdentity> &expected) const
{
    const QByteArray bytes = platform::encodePath(name);
    // What the erase will check its file against, taken before the identity is compared: an item
    // put in its place after the comparison is another file, which the erase leaves alone.
    const std::optional<struct stat> examined = entryStatus(name);
    if (expected) {
        const std::optional<platform::ItemIdentity> now = entryIdentity(name);
        if (!examined || !now || *now != *expected || quint64(examined->st_dev) != now->device
            || quint64(examined->st_ino) != now->inode)
            return;
    }
    if (platform::secureEraseEntry(m_fd, bytes, examined ? &*examined : nullptr)
        == platform::EraseOutcome::Kept)
        platform::log(QStringLiteral("Not erased: %1").arg(entryPath(name)));
}

void VettedTrashFolder::eraseFolderEntryFiles(const QString &name) const
{
    eraseFolderFilesBelow(m_fd, name, entryPath(name));
}

bool eraseFolderFilesBelow(int folder, const QString &name, const QString &path)
{
    // The names on the way to the item visited, for the log line of a file that stays unerased.
    std::vector<QByteArray> way;
    auto pathOf = [&](const QByteArray &last) {
        QByteArray relative;
        for (const QByteArray &part : way)
            relative += '/' + part;
        return path + platform::decodePath(relative + '/' + last);
    };
    bool whole = true;
    const bool walked = platform::walkFolderTree(
        folder, platform::encodePath(name), [&](const platform::WalkItem &item) {
            if (item.depth == 0)
                return S_ISDIR(item.status.st_mode) && !item.mountPoint;
            way.resize(size_t(item.depth - 1));
            // Hidden entries are neither erased nor entered, nor is anything mounted inside.
            if (item.name.startsWith('.') || item.mountPoint)
                return false;
            if (S_ISDIR(item.status.st_mode)) {
                way.push_back(item.name);
                return true;
            }
            if (platform::secureEraseEntry(item.folder, item.name, &item.status)
                == platform::EraseOutcome::Kept) {
                whole = false;
                platform::log(QStringLiteral("Not erased: %1").arg(pathOf(item.name)));
            }
            return false;
        });
    if (!walked)
        platform::log(QStringLiteral("Secure Erase could not reach everything in %1").arg(path));
    return walked && whole;
}
