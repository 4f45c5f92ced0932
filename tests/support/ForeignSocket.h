#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace testsupport {

// Local sockets that another user holds: a child process drops to the unprivileged user
// ("nobody"), makes each folder of `folders` (mode 0777, so that anyone may look in), then binds a
// socket at each path of `sockets` and listens, accepting every connection and answering nothing,
// until the object goes. Needs root, to drop to the user; started() is false where it could not
// be done (not root, no such user, a path too long, the child refused).
class ForeignSocket
{
public:
    ForeignSocket(const QStringList &folders, const QStringList &sockets);
    ~ForeignSocket();
    ForeignSocket(const ForeignSocket &) = delete;
    ForeignSocket &operator=(const ForeignSocket &) = delete;

    bool started() const { return m_started; }

private:
    pid_t m_pid = -1;
    bool m_started = false;
};

} // namespace testsupport
