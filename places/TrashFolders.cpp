#include "places/TrashFolders.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/FileManager.h"
#include "platform/FolderVetting.h"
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
    return platform::loginUid();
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
int vetTrashFolder(const QString &path, uid_t owner, platform::FolderAccess access, QString *why)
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
    struct stat above
    {
    };
    struct stat st
    {
    };
    QString reason;
    int fd = platform::openFolderThroughNoLink(
        root.isEmpty() ? QStringLiteral("/") : root, components, access, &reason, &st, &above);
    if (fd < 0)
        return refuse(reason);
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
    const int fd = vetTrashFolder(path, owner, platform::FolderAccess::Read, why);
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
    if (!folder && !platform::isMissingReason(why)) {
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
    const int passable
        = vetTrashFolder(trashes, trashOwnerUid(), platform::FolderAccess::Search, &why);
    if (passable < 0) {
        if (!platform::isMissingReason(why))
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
    const int fd
        = platform::openChildFolder(m_fd, bytes, platform::FolderAccess::Read, nullptr, nullptr);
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
