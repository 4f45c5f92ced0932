#include "platform/SystemTools.h"

#include <atomic>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QRandomGenerator>

#include "platform/FolderWalk.h"
#include "platform/PathCodec.h"
#include "platform/SparseCopy.h"
#include "platform/Task.h"

namespace platform {

namespace {

std::atomic<void (*)(int, const char *)> s_eraseSeam { nullptr };
std::atomic<void (*)(int, const char *)> s_flagSeam { nullptr };

constexpr int randomPasses = 3;
constexpr size_t chunkSize = size_t(1) << 16;

bool sameItem(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// One pass over the extents: random bytes, or zeros; flushed before it counts as made.
bool overwritePass(int fd, const std::vector<FileExtent> &extents, bool random,
    QRandomGenerator64 *generator, std::vector<quint64> *buffer)
{
    char *bytes = reinterpret_cast<char *>(buffer->data());
    const size_t capacity = buffer->size() * sizeof(quint64);
    if (!random)
        std::fill(buffer->begin(), buffer->end(), 0);
    for (const FileExtent &extent : extents) {
        for (qint64 at = extent.begin; at < extent.end;) {
            const size_t count = size_t(qMin<qint64>(qint64(capacity), extent.end - at));
            if (random)
                generator->fillRange(buffer->data(), qsizetype(buffer->size()));
            if (!writeAllAt(fd, bytes, count, at))
                return false;
            at += qint64(count);
        }
    }
    return fdatasync(fd) == 0 || errno == EINVAL;
}

// Opens for writing the regular file that the path handle `handle` holds, without opening the name
// again: through the handle's own entry in /proc, which leads to that very file whatever stands at
// the name now. Where /proc is not there, the name is opened without following a link and without
// waiting, and checked to be the same file.
int openForWriting(int handle, int folder, const char *name, const struct stat &file)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(handle);
    int fd = ::open(self.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES && file.st_uid == geteuid()) {
        // The owner's own read-only file: made writable for the erase, as srm does.
        if (::chmod(self.constData(), S_IRUSR | S_IWUSR) == 0)
            fd = ::open(self.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0 && errno == ENOENT)
        fd = openat(folder, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened
    {
    };
    if (fd >= 0
        && (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !sameItem(opened, file))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

EraseOutcome eraseRegularFile(int folder, const char *name, const struct stat &examined)
{
    const int handle = openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return errno == ENOENT ? EraseOutcome::Gone : EraseOutcome::Kept;
    struct stat file
    {
    };
    // Overwriting a file that has other links would destroy what those names hold too.
    if (fstat(handle, &file) != 0 || !S_ISREG(file.st_mode) || !sameItem(file, examined)
        || file.st_nlink != 1) {
        ::close(handle);
        return EraseOutcome::Kept;
    }
    const int fd = openForWriting(handle, folder, name, file);
    ::close(handle);
    if (fd < 0)
        return EraseOutcome::Kept;

    // Holes hold nothing to erase: only the data extents are written over.
    const std::optional<std::vector<FileExtent>> found = dataExtents(fd, file.st_size);
    const std::vector<FileExtent> extents
        = found ? *found : std::vector<FileExtent> { { 0, qint64(file.st_size) } };
    QRandomGenerator64 generator = QRandomGenerator64::securelySeeded();
    std::vector<quint64> buffer(chunkSize / sizeof(quint64));
    bool overwritten = true;
    for (int pass = 0; overwritten && pass <= randomPasses; ++pass) {
        overwritten = overwritePass(fd, extents, pass < randomPasses, &generator, &buffer);
        if (pass == 0) {
            if (auto seam = s_eraseSeam.load())
                seam(folder, name);
        }
    }
    overwritten = fsync(fd) == 0 && overwritten;
    // The name goes only while it still leads to the file that was overwritten.
    struct stat atName
    {
    };
    bool removed = false;
    if (overwritten && fstat(fd, &file) == 0
        && fstatat(folder, name, &atName, AT_SYMLINK_NOFOLLOW) == 0 && sameItem(atName, file))
        removed = unlinkat(folder, name, 0) == 0;
    ::close(fd);
    return removed ? EraseOutcome::Erased : EraseOutcome::Kept;
}

// Clears the immutable attribute of one file or folder met by the walk; anything else (a link, a
// special file) is never opened, nor is a file with other links.
void clearImmutableFlag(const WalkItem &item)
{
    const bool folder = S_ISDIR(item.status.st_mode);
    if (item.mountPoint
        || (!folder && (!S_ISREG(item.status.st_mode) || item.status.st_nlink != 1)))
        return;
    const int fd = openat(item.folder, item.name.constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return;
    struct stat opened
    {
    };
    int flags = 0;
    if (fstat(fd, &opened) == 0 && sameItem(opened, item.status)
        && (folder || (S_ISREG(opened.st_mode) && opened.st_nlink == 1))
        && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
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

EraseOutcome secureEraseEntry(
    int folderDescriptor, const QByteArray &name, const struct stat *expected)
{
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\0'))
        return EraseOutcome::Kept;
    struct stat st
    {
    };
    if (fstatat(folderDescriptor, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? EraseOutcome::Gone : EraseOutcome::Kept;
    if ((expected && !sameItem(st, *expected)) || S_ISDIR(st.st_mode)
        || entryIsMountPoint(folderDescriptor, name))
        return EraseOutcome::Kept;
    if (!S_ISREG(st.st_mode))
        return unlinkat(folderDescriptor, name.constData(), 0) == 0 ? EraseOutcome::Unlinked
                                                                    : EraseOutcome::Kept;
    return eraseRegularFile(folderDescriptor, name.constData(), st);
}

void clearImmutableFlagsBelow(int folderDescriptor, const QByteArray &name)
{
    if (auto seam = s_flagSeam.load())
        seam(folderDescriptor, name.constData());
    walkFolderTree(folderDescriptor, name, [](const WalkItem &item) {
        clearImmutableFlag(item);
        return !item.mountPoint;
    });
}

void runBackupDelete(int folderDescriptor, const QString &name)
{
    if (isToolOnSearchPath(QStringLiteral("tmutil")))
        runTaskInFolder(folderDescriptor, QStringLiteral("tmutil"),
            { QStringLiteral("delete"), entryArgument(name) });
}

void setFlagClearingSeamForTesting(void (*beforeClearing)(int folderDescriptor, const char *name))
{
    s_flagSeam.store(beforeClearing);
}

void setSecureEraseSeamForTesting(void (*afterFirstPass)(int folderDescriptor, const char *name))
{
    s_eraseSeam.store(afterFirstPass);
}

} // namespace platform
