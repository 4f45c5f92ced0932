#include "platform/SparseCopy.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr size_t Piece = size_t(1) << 20;

// Copies [begin, end) of `from` to the same place in `to`. A source that ends early (it shrank
// meanwhile) ends the extent there.
bool copyExtent(int from, int to, off_t begin, off_t end, std::vector<char> &buffer,
    const std::function<bool()> &cancelled)
{
    off_t offset = begin;
    while (offset < end) {
        if (cancelled && cancelled()) {
            errno = ECANCELED;
            return false;
        }
        const size_t wanted = size_t(std::min<off_t>(off_t(buffer.size()), end - offset));
        const ssize_t n = ::pread(from, buffer.data(), wanted, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!writeAllAt(to, buffer.data(), size_t(n), offset))
            return false;
        offset += n;
    }
    return true;
}

// The next data extent at or after `offset`, below `size`: false when none is left. A file
// system that cannot tell its holes gives the rest of the file as one extent.
bool nextExtent(int fd, off_t offset, off_t size, off_t *begin, off_t *end, bool *failed)
{
    *failed = false;
    const off_t data = ::lseek(fd, offset, SEEK_DATA);
    if (data < 0) {
        if (errno == ENXIO)
            return false; // only a hole is left
        if (errno != EINVAL && errno != EOPNOTSUPP) {
            *failed = true;
            return false;
        }
        *begin = offset;
        *end = size;
        return true;
    }
    if (data >= size)
        return false;
    off_t hole = ::lseek(fd, data, SEEK_HOLE);
    if (hole < 0)
        hole = size;
    *begin = data;
    *end = std::min(hole, size);
    return true;
}

} // namespace

bool writeAllAt(int fd, const char *bytes, size_t length, qint64 offset)
{
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, bytes, length, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes += n;
        length -= size_t(n);
        offset += n;
    }
    return true;
}

std::optional<std::vector<FileExtent>> dataExtents(int fd, qint64 size)
{
    std::vector<FileExtent> extents;
    off_t offset = 0;
    while (offset < off_t(size)) {
        off_t begin = 0;
        off_t end = 0;
        bool failed = false;
        if (!nextExtent(fd, offset, off_t(size), &begin, &end, &failed)) {
            if (failed)
                return std::nullopt;
            break;
        }
        extents.push_back({ qint64(begin), qint64(end) });
        offset = end;
    }
    return extents;
}

bool copyFileContentsKeepingHoles(int from, int to, const std::function<bool()> &cancelled)
{
    struct stat status;
    if (::fstat(from, &status) != 0)
        return false;
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (::ftruncate(to, 0) != 0)
        return false;
    const off_t size = status.st_size;
    std::vector<char> buffer(size_t(std::min<off_t>(off_t(Piece), std::max<off_t>(size, 1))));
    off_t offset = 0;
    while (offset < size) {
        off_t begin = 0;
        off_t end = 0;
        bool failed = false;
        if (!nextExtent(from, offset, size, &begin, &end, &failed)) {
            if (failed)
                return false;
            break;
        }
        if (!copyExtent(from, to, begin, end, buffer, cancelled))
            return false;
        offset = end;
    }
    if (cancelled && cancelled()) {
        errno = ECANCELED;
        return false;
    }
    // The size last, so that a hole at the end stays one.
    return ::ftruncate(to, size) == 0;
}

std::optional<quint64> allocatedBytes(int fd)
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return quint64(status.st_blocks) * 512;
}

std::optional<quint64> availableBytes(int fd)
{
    struct statvfs status;
    if (::fstatvfs(fd, &status) != 0)
        return std::nullopt;
    return quint64(status.f_bavail) * quint64(status.f_frsize);
}

} // namespace platform
