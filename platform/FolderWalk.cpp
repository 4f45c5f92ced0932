#include "platform/FolderWalk.h"

#include <atomic>
#include <cerrno>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// STATX_ATTR_MOUNT_ROOT, where the headers are older than the kernels that tell it.
constexpr quint64 mountRootAttribute = 0x00002000;

bool hasMountRootMark(const struct statx &status)
{
    return (status.stx_attributes_mask & mountRootAttribute)
        && (status.stx_attributes & mountRootAttribute);
}

bool isMountRoot(int folder, const char *name, int flags)
{
    struct statx status
    {
    };
    if (statx(folder, name, flags | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &status) != 0)
        return false;
    return hasMountRootMark(status);
}

void toStat(const struct statx &from, struct stat *to)
{
    *to = {};
    to->st_dev = makedev(from.stx_dev_major, from.stx_dev_minor);
    to->st_ino = from.stx_ino;
    to->st_mode = from.stx_mode;
    to->st_nlink = from.stx_nlink;
    to->st_uid = from.stx_uid;
    to->st_gid = from.stx_gid;
    to->st_rdev = makedev(from.stx_rdev_major, from.stx_rdev_minor);
    to->st_size = off_t(from.stx_size);
    to->st_blksize = blksize_t(from.stx_blksize);
    to->st_blocks = blkcnt_t(from.stx_blocks);
    to->st_atim = { time_t(from.stx_atime.tv_sec), long(from.stx_atime.tv_nsec) };
    to->st_mtim = { time_t(from.stx_mtime.tv_sec), long(from.stx_mtime.tv_nsec) };
    to->st_ctim = { time_t(from.stx_ctime.tv_sec), long(from.stx_ctime.tv_nsec) };
}

// Looks at the entry itself (a link is not followed, nothing is mounted on the way): what it is,
// and whether it is a mount point for a walk on `device`. False when it is gone.
bool examine(int folder, const char *name, dev_t device, struct stat *status, bool *mountPoint)
{
    struct statx found
    {
    };
    if (statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &found) != 0)
        return false;
    toStat(found, status);
    *mountPoint = status->st_dev != device || hasMountRootMark(found);
    return true;
}

std::atomic<bool (*)(int, const char *)> s_removalSeam { nullptr };

// One folder of a walk under way: its name and what it was, and the names still to be visited.
struct Level
{
    QByteArray name;
    struct stat status;
    std::vector<QByteArray> names;
    size_t next = 0;
};

} // namespace

// ---------------------------------------------------------------- FolderStack

FolderStack::FolderStack(int base)
    : m_base(base)
{ }

FolderStack::~FolderStack()
{
    closeAll();
}

void FolderStack::closeAll()
{
    for (const Frame &frame : m_frames) {
        if (frame.fd >= 0)
            ::close(frame.fd);
    }
    m_frames.clear();
}

int FolderStack::descriptor() const
{
    return m_frames.empty() ? m_base : m_frames.back().fd;
}

bool FolderStack::enter(const QByteArray &name, const struct stat &expected)
{
    if (name.isEmpty() || name.contains('/') || name == "..")
        return false;
    const int parent = descriptor();
    struct stat above
    {
    };
    if (fstat(parent, &above) != 0)
        return false;
    const int fd
        = openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct statx opened
    {
    };
    const bool same = statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &opened) == 0
        && makedev(opened.stx_dev_major, opened.stx_dev_minor) == expected.st_dev
        && opened.stx_ino == expected.st_ino;
    // "." is the folder above itself; any other folder is refused on another file system or as the
    // root of a mount of its own.
    const bool mounted = name != "."
        && (makedev(opened.stx_dev_major, opened.stx_dev_minor) != above.st_dev
            || hasMountRootMark(opened));
    if (!same || mounted) {
        ::close(fd);
        return false;
    }
    m_frames.push_back({ fd, expected.st_dev, expected.st_ino });
    // Only the folders nearest the current one stay open; the rest are opened again on the way
    // back. Open folders are always the last ones of the stack.
    const size_t count = m_frames.size();
    if (count > size_t(keptOpen)) {
        Frame &oldest = m_frames[count - size_t(keptOpen) - 1];
        if (oldest.fd >= 0) {
            ::close(oldest.fd);
            oldest.fd = -1;
        }
    }
    return true;
}

bool FolderStack::leave()
{
    if (m_frames.empty())
        return false;
    const Frame child = m_frames.back();
    m_frames.pop_back();
    if (!m_frames.empty() && m_frames.back().fd < 0) {
        Frame &parent = m_frames.back();
        const int fd = openat(child.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st
        {
        };
        if (fd < 0 || fstat(fd, &st) != 0 || st.st_dev != parent.device
            || st.st_ino != parent.inode) {
            if (fd >= 0)
                ::close(fd);
            ::close(child.fd);
            closeAll();
            return false;
        }
        parent.fd = fd;
    }
    ::close(child.fd);
    return true;
}

// ---------------------------------------------------------------- the walk

bool readFolderNames(int folder, std::vector<QByteArray> *names)
{
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool whole = true;
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(dir);
        if (!entry) {
            whole = errno == 0;
            break;
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        names->emplace_back(name);
    }
    closedir(dir);
    return whole;
}

bool walkFolderTree(int folder, const QByteArray &name,
    const std::function<bool(const WalkItem &)> &visit,
    const std::function<void(const WalkItem &, bool entered)> &leave)
{
    struct stat base
    {
    };
    if (name.isEmpty() || name.contains('\0') || fstat(folder, &base) != 0)
        return false;
    const dev_t device = base.st_dev;

    struct stat status
    {
    };
    bool mountPoint = false;
    if (!examine(folder, name.constData(), device, &status, &mountPoint))
        return true; // nothing there: nothing to walk
    if (name == ".")
        mountPoint = false; // the folder the walk is given is walked whatever is mounted there
    const WalkItem top { folder, name, status, 0, mountPoint };
    if (!visit(top) || !S_ISDIR(status.st_mode))
        return true;

    FolderStack stack(folder);
    if (mountPoint || !stack.enter(name, status)) {
        if (leave)
            leave(top, false);
        return false;
    }
    bool complete = true;
    std::vector<Level> levels;
    levels.push_back({ name, status, {}, 0 });
    complete = readFolderNames(stack.descriptor(), &levels.back().names) && complete;

    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.next < level.names.size()) {
            QByteArray child = std::move(level.names[level.next++]);
            const int here = stack.descriptor();
            struct stat st
            {
            };
            bool mounted = false;
            if (!examine(here, child.constData(), device, &st, &mounted))
                continue; // gone since the listing
            const WalkItem item { here, child, st, int(levels.size()), mounted };
            if (!visit(item) || !S_ISDIR(st.st_mode))
                continue;
            if (mounted || !stack.enter(child, st)) {
                complete = false;
                if (leave)
                    leave(item, false);
                continue;
            }
            std::vector<QByteArray> names;
            complete = readFolderNames(stack.descriptor(), &names) && complete;
            levels.push_back({ std::move(child), st, std::move(names), 0 });
            continue;
        }
        const Level done = std::move(levels.back());
        levels.pop_back();
        if (!stack.leave())
            return false; // the way back up is lost: nothing above is touched any more
        if (leave)
            leave(
                WalkItem { stack.descriptor(), done.name, done.status, int(levels.size()), false },
                true);
    }
    return complete;
}

bool entryIsMountPoint(int folder, const QByteArray &name)
{
    struct stat parent
    {
    };
    struct stat entry
    {
    };
    if (fstat(folder, &parent) != 0
        || fstatat(folder, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return entry.st_dev != parent.st_dev
        || isMountRoot(folder, name.constData(), AT_SYMLINK_NOFOLLOW);
}

bool removeTreeAt(int folder, const QByteArray &name, const std::optional<ItemIdentity> &expected)
{
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\0'))
        return false;
    auto stands = [&] {
        struct stat st
        {
        };
        return fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
    };
    if (auto seam = s_removalSeam.load(); seam && !seam(folder, name.constData()))
        return !stands();
    if (expected) {
        const std::optional<ItemIdentity> now = itemIdentityAt(folder, name);
        if (!now)
            return !stands();
        if (*now != *expected)
            return false; // another item took the name: it is left alone
    }
    walkFolderTree(
        folder, name,
        [](const WalkItem &item) {
            if (item.mountPoint)
                return false;
            if (S_ISDIR(item.status.st_mode))
                return true;
            unlinkat(item.folder, item.name.constData(), 0);
            return false;
        },
        [](const WalkItem &item, bool entered) {
            if (entered)
                unlinkat(item.folder, item.name.constData(), AT_REMOVEDIR);
        });
    return !stands();
}

void setRemovalSeamForTesting(bool (*beforeRemoval)(int folder, const char *name))
{
    s_removalSeam.store(beforeRemoval);
}

} // namespace platform
