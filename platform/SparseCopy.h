#pragma once

#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

// Copies the bytes of the regular file open at `from` into the file open at `to`, keeping its
// holes: only the data extents that the file system reports (lseek SEEK_DATA and SEEK_HOLE) are
// read and written, and `to` is then sized to the source's size, so that a hole of the source is
// a hole of the copy. A file system that cannot tell its holes has the whole file copied. `to` is
// emptied first; both descriptors' file offsets are left where the copy moved them.
//
// The size copied is the size `from` had when the copy began. Interrupted calls are retried and
// short writes continued. `cancelled`, when given, is asked between pieces of at most 1 MiB; a
// copy it stops fails with ECANCELED. False, with errno set, when anything fails: what was written
// to `to` so far stays there for the caller to remove.
bool copyFileContentsKeepingHoles(int from, int to, const std::function<bool()> &cancelled = {});

// A stretch of a file that holds data: [begin, end).
struct FileExtent
{
    qint64 begin = 0;
    qint64 end = 0;
};

// The data extents of the file open at fd below `size`, in order, as the file system tells them
// (lseek SEEK_DATA and SEEK_HOLE); the whole of it where it cannot tell. nullopt when asking fails.
std::optional<std::vector<FileExtent>> dataExtents(int fd, qint64 size);

// Writes all `length` bytes at `offset` (pwrite): interrupted calls are retried and short writes
// continued. False, with errno set, when a write fails.
bool writeAllAt(int fd, const char *bytes, size_t length, qint64 offset);

// What the file open at fd takes on its device (st_blocks of 512 bytes), holes not counted.
std::optional<quint64> allocatedBytes(int fd);

// The bytes that an unprivileged writer may still take on the file system of the item open at fd
// (fstatvfs: blocks available times fragment size).
std::optional<quint64> availableBytes(int fd);

} // namespace platform
