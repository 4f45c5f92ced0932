#include "platform/FolderWalk.h"

#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// STATX_ATTR_MOUNT_ROOT, where the headers are older than the kernels that tell it.
constexpr quint64 mountRootAttribute = 0x00002000;

bool isMountRoot(int folder, const char *name, int flags)
{
    struct statx status
    {
    };
    if (statx(folder, name, flags, STATX_BASIC_STATS, &status) != 0)
        return false;
    return (status.stx_attributes_mask & mountRootAttribute)
        && (status.stx_attributes & mountRootAttribute);
}

void walk(int folder, const QByteArray &name, dev_t device, int depth,
    const std::function<bool(const WalkItem &)> &visit)
{
    struct stat st
    {
    };
    if (fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != device)
        return;
    if (!visit(WalkItem { folder, name, st, depth }) || !S_ISDIR(st.st_mode))
        return;
    const int fd
        = openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened
    {
    };
    if (fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino
        || (name != "." && isMountRoot(fd, "", AT_EMPTY_PATH))) {
        ::close(fd);
        return;
    }
    std::vector<QByteArray> names;
    readFolderNames(fd, &names);
    for (const QByteArray &entry : names)
        walk(fd, entry, device, depth + 1, visit);
    ::close(fd);
}

} // namespace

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
    while (const dirent *entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names->push_back(name);
    }
    closedir(dir);
    return true;
}

void walkFolderTree(
    int folder, const QByteArray &name, const std::function<bool(const WalkItem &)> &visit)
{
    struct stat st
    {
    };
    if (fstat(folder, &st) == 0)
        walk(folder, name, st.st_dev, 0, visit);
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
        || (S_ISDIR(entry.st_mode) && isMountRoot(folder, name.constData(), AT_SYMLINK_NOFOLLOW));
}

} // namespace platform
