#include "tests/support/AddressSpaceCap.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The bytes the process has mapped (VmSize of /proc/self/status); 0 when it cannot be read.
quint64 mappedBytes()
{
    FILE *status = std::fopen("/proc/self/status", "re");
    if (!status)
        return 0;
    char line[256];
    unsigned long long kilobytes = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmSize: %llu kB", &kilobytes) == 1)
            break;
    }
    std::fclose(status);
    return quint64(kilobytes) << 10;
}

// Runs work() in a child process that first runs prepare() (a non-zero result ends the child with
// it) and is ended by SIGALRM after `seconds`; how the child ended.
CappedRun runInChild(
    const std::function<int()> &prepare, const std::function<bool()> &work, unsigned seconds)
{
    const pid_t child = ::fork();
    if (child < 0)
        return { false,
            QStringLiteral("fork failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))) };
    if (child == 0) {
        if (const int failed = prepare())
            ::_exit(failed);
        ::alarm(seconds);
        // Nothing may leave the child but its exit: an exception that reached the test runner
        // would go on running the parent's tests in it.
        try {
            ::_exit(work() ? 0 : 1);
        } catch (const std::bad_alloc &) {
            ::_exit(4);
        } catch (...) {
            ::_exit(5);
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return { false, QStringLiteral("the child was lost") };
    }
    if (WIFSIGNALED(status)) {
        return { false,
            QStringLiteral("the child was ended by signal %1 (%2)")
                .arg(WTERMSIG(status))
                .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status)))) };
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 0)
        return { true, QStringLiteral("ended normally") };
    switch (code) {
    case 1:
        return { false, QStringLiteral("the child found wrong results") };
    case 3:
        return { false, QStringLiteral("the child could not cap its address space") };
    case 4:
        return { false, QStringLiteral("the child ran out of memory (std::bad_alloc)") };
    case 5:
        return { false, QStringLiteral("the child threw an exception") };
    case 6:
        return { false, QStringLiteral("the child could not take the user's ids") };
    default:
        return { false, QStringLiteral("the child exited with %1").arg(code) };
    }
}

} // namespace

CappedRun runWithinAddressSpace(
    const std::function<bool()> &work, quint64 headroom, unsigned seconds)
{
    return runInChild(
        [headroom] {
            const rlim_t cap = rlim_t(mappedBytes() + headroom);
            const struct rlimit limit
            {
                cap, cap
            };
            return ::setrlimit(RLIMIT_AS, &limit) == 0 ? 0 : 3;
        },
        work, seconds);
}

CappedRun runAsUser(uid_t uid, gid_t gid, const std::function<bool()> &work, unsigned seconds)
{
    return runInChild(
        [uid, gid] {
            const bool dropped = ::setgroups(1, &gid) == 0 && ::setresgid(gid, gid, gid) == 0
                && ::setresuid(uid, uid, uid) == 0;
            return dropped && ::getuid() == uid && ::geteuid() == uid ? 0 : 6;
        },
        work, seconds);
}

} // namespace testsupport
