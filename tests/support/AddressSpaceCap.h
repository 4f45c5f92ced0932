#pragma once

#include <QString>

#include <functional>

#include <sys/types.h>

namespace testsupport {

// How a run in a capped child ended.
struct CappedRun
{
    bool ok = false; // the child ended normally and work() returned true
    QString how; // how it ended, for the failure message
};

// Runs work() in a child process (fork) whose address space may grow by at most `headroom` bytes
// beyond what it has mapped when it starts (RLIMIT_AS), so that code which tries to take more
// fails in the child (an allocation that fails, the abort that follows) instead of exhausting the
// machine. The child is also ended by SIGALRM after `seconds`, so that a hang fails too. The
// headroom is counted from what is mapped already because a sanitizer's shadow memory is mapped
// from the start. work() runs in the child only: it reports through its result, never through
// QTest's macros.
CappedRun runWithinAddressSpace(
    const std::function<bool()> &work, quint64 headroom = quint64(3) << 30, unsigned seconds = 120);

// Runs work() as runWithinAddressSpace does, with no cap, in a child that has first dropped to the
// user `uid` with the group `gid` alone (setgroups, setresgid, setresuid), to try what an
// unprivileged user may do from a test run as root. A child that cannot drop fails.
CappedRun runAsUser(
    uid_t uid, gid_t gid, const std::function<bool()> &work, unsigned seconds = 120);

} // namespace testsupport
