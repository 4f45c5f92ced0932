#pragma once

#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include "platform/PathCodec.h"

namespace testsupport {

// A descriptor a test holds for as long as this lives.
class HeldDescriptor
{
public:
    explicit HeldDescriptor(int fd)
        : m_fd(fd)
    { }
    // The folder at `path`, open for the walks of the program.
    static int openFolder(const QString &path)
    {
        return ::open(platform::encodePath(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~HeldDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldDescriptor(const HeldDescriptor &) = delete;
    HeldDescriptor &operator=(const HeldDescriptor &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace testsupport
