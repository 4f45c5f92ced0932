#include "platform/SystemTools.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FolderWalk.h"
#include "platform/PathCodec.h"
#include "platform/Task.h"

namespace platform {

namespace {

// Clears the immutable attribute of one file or folder met by the walk; anything else (a link, a
// special file) is never opened.
void clearImmutableFlag(const WalkItem &item)
{
    const bool folder = S_ISDIR(item.status.st_mode);
    if (!folder && !S_ISREG(item.status.st_mode))
        return;
    const int fd = openat(item.folder, item.name.constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return;
    struct stat opened
    {
    };
    int flags = 0;
    if (fstat(fd, &opened) == 0 && opened.st_ino == item.status.st_ino
        && opened.st_dev == item.status.st_dev && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
        && (flags & FS_IMMUTABLE_FL)) {
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
}

} // namespace

bool isToolOnSearchPath(const QString &name)
{
    return !systemToolPath(name).isEmpty();
}

QString entryArgument(const QString &name)
{
    return name == QLatin1String(".") ? name : QStringLiteral("./") + name;
}

void runSecureRemove(int folderDescriptor, const QString &name)
{
    if (isToolOnSearchPath(QStringLiteral("srm"))) {
        runTaskInFolder(folderDescriptor, QStringLiteral("srm"), { entryArgument(name) });
        return;
    }
    const QByteArray bytes = encodePath(name);
    struct stat st
    {
    };
    if (fstatat(folderDescriptor, bytes.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
        || S_ISDIR(st.st_mode))
        return;
    if (!S_ISREG(st.st_mode)) {
        unlinkat(folderDescriptor, bytes.constData(), 0);
        return;
    }
    // Overwriting a file that has other links would destroy their data too.
    if (st.st_nlink > 1)
        return;
    runTaskInFolder(folderDescriptor, QStringLiteral("shred"),
        { QStringLiteral("-u"), QStringLiteral("-z"), entryArgument(name) });
}

void runClearImmutableFlags(int folderDescriptor, const QString &name)
{
    if (isToolOnSearchPath(QStringLiteral("chflags"))) {
        runTaskInFolder(folderDescriptor, QStringLiteral("chflags"),
            { QStringLiteral("-R"), QStringLiteral("nouchg"), entryArgument(name) });
        return;
    }
    walkFolderTree(folderDescriptor, encodePath(name), [](const WalkItem &item) {
        clearImmutableFlag(item);
        return true;
    });
}

void runBackupDelete(int folderDescriptor, const QString &name)
{
    if (isToolOnSearchPath(QStringLiteral("tmutil")))
        runTaskInFolder(folderDescriptor, QStringLiteral("tmutil"),
            { QStringLiteral("delete"), entryArgument(name) });
}

} // namespace platform
