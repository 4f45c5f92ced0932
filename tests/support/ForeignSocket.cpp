#include "tests/support/ForeignSocket.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>

#include "platform/PathCodec.h"
#include "tests/support/SwapAttack.h"

namespace testsupport {

namespace {

// Runs in the child, which only makes system calls: everything is prepared before the fork.
[[noreturn]] void holdSockets(uid_t uid, gid_t gid, const std::vector<QByteArray> &folders,
    const std::vector<sockaddr_un> &addresses, int ready)
{
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
        _exit(2);
    for (const QByteArray &folder : folders) {
        if (mkdir(folder.constData(), 0777) != 0 || chmod(folder.constData(), 0777) != 0)
            _exit(3);
    }
    std::vector<pollfd> listening;
    for (const sockaddr_un &address : addresses) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || listen(fd, 16) != 0)
            _exit(4);
        listening.push_back({ fd, POLLIN, 0 });
    }
    const char done = 1;
    if (write(ready, &done, 1) != 1)
        _exit(5);
    close(ready);
    // Connections are taken and held open, never answered, until the parent ends the child.
    for (;;) {
        if (poll(listening.data(), listening.size(), -1) < 0)
            continue;
        for (const pollfd &entry : listening) {
            if (entry.revents & POLLIN)
                accept(entry.fd, nullptr, nullptr);
        }
    }
}

} // namespace

ForeignSocket::ForeignSocket(const QStringList &folders, const QStringList &sockets)
{
    uid_t uid = 0;
    gid_t gid = 0;
    if (geteuid() != 0 || !unprivilegedUser(&uid, &gid))
        return;
    std::vector<QByteArray> folderPaths;
    for (const QString &folder : folders)
        folderPaths.push_back(platform::encodePath(folder));
    std::vector<sockaddr_un> addresses;
    for (const QString &socket : sockets) {
        const QByteArray path = platform::encodePath(socket);
        sockaddr_un address {};
        if (path.size() >= qsizetype(sizeof address.sun_path))
            return;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        addresses.push_back(address);
    }
    int ready[2] = { -1, -1 };
    if (pipe2(ready, O_CLOEXEC) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0) {
        close(ready[0]);
        holdSockets(uid, gid, folderPaths, addresses, ready[1]);
    }
    close(ready[1]);
    char done = 0;
    m_started = m_pid > 0 && read(ready[0], &done, 1) == 1;
    close(ready[0]);
}

ForeignSocket::~ForeignSocket()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
}

} // namespace testsupport
