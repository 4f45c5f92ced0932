#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/PathCodec.h"

namespace testsupport {

// A chain of `levels` folders named "d" below `top` (itself the first of them), and a file
// "bottom.txt" holding "end" at the bottom; made through descriptors, so that no path grows with
// the depth.
inline bool makeFolderChain(const QString &top, int levels)
{
    if (!QDir().mkpath(top))
        return false;
    int fd = ::open(platform::encodePath(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 1; fd >= 0 && i < levels; ++i) {
        const int next = mkdirat(fd, "d", 0755) == 0
            ? openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
            : -1;
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    const int file = openat(fd, "bottom.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const bool written = file >= 0 && ::write(file, "end", 3) == 3;
    if (file >= 0)
        ::close(file);
    ::close(fd);
    return written;
}

// How many folders named "d" the chain at `top` goes down, itself counted, and what its bottom file
// holds; read through descriptors.
inline int folderChainLevels(const QString &top, QByteArray *bottom)
{
    int fd = ::open(platform::encodePath(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int levels = fd >= 0 ? 1 : 0;
    for (;;) {
        const int next = fd >= 0 ? openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        if (next < 0)
            break;
        ::close(fd);
        fd = next;
        ++levels;
    }
    if (fd >= 0) {
        char bytes[16];
        const int file = openat(fd, "bottom.txt", O_RDONLY | O_CLOEXEC);
        const ssize_t n = file >= 0 ? ::read(file, bytes, sizeof bytes) : -1;
        *bottom = n > 0 ? QByteArray(bytes, int(n)) : QByteArray();
        if (file >= 0)
            ::close(file);
        ::close(fd);
    }
    return levels;
}

// The soft limit of open descriptors lowered while it lives.
class DescriptorLimit
{
public:
    explicit DescriptorLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_NOFILE, &m_previous);
        rlimit lowered = m_previous;
        lowered.rlim_cur = limit;
        m_set = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit()
    {
        if (m_set)
            setrlimit(RLIMIT_NOFILE, &m_previous);
    }
    DescriptorLimit(const DescriptorLimit &) = delete;
    DescriptorLimit &operator=(const DescriptorLimit &) = delete;
    bool set() const { return m_set; }

private:
    rlimit m_previous {};
    bool m_set = false;
};

} // namespace testsupport
