#include "platform/Task.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ChildProcess.h"
#include "platform/PathCodec.h"

extern char **environ;

namespace platform {

namespace {

// The argument vector of a launch: argv[0] is the launch path as given. Each argument goes out
// through encodePath, so a path argument carries the name's real bytes. An argument holding U+0000
// would reach the tool cut short: such a vector is not valid and nothing is launched.
class ArgumentVector
{
public:
    ArgumentVector(const QString &launchPath, const QStringList &arguments)
    {
        m_storage.reserve(static_cast<size_t>(arguments.size()) + 1);
        m_storage.push_back(encodePath(launchPath));
        for (const QString &argument : arguments)
            m_storage.push_back(encodePath(argument));
        for (QByteArray &argument : m_storage) {
            m_valid = m_valid && !argument.contains('\0');
            m_pointers.push_back(argument.data());
        }
        m_pointers.push_back(nullptr);
    }
    bool isValid() const { return m_valid; }
    const char *path() const { return m_storage.front().constData(); }
    char *const *argv() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char *> m_pointers;
    bool m_valid = true;
};

// This process's environment with PATH replaced by the standard search path.
class ToolEnvironment
{
public:
    ToolEnvironment()
    {
        for (char **variable = environ; variable && *variable; ++variable) {
            if (std::strncmp(*variable, "PATH=", 5) != 0)
                m_pointers.push_back(*variable);
        }
        m_path = QByteArray("PATH=") + standardToolSearchPath;
        m_pointers.push_back(m_path.data());
        m_pointers.push_back(nullptr);
    }
    char *const *envp() { return m_pointers.data(); }

private:
    QByteArray m_path;
    std::vector<char *> m_pointers;
};

// Owned by root and writable by no one else: what root may run, or search for tools.
bool isRootsAlone(const struct stat &st)
{
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The tool `name` in the tests' tool folder: its path; empty when the folder has none or may not
// be used; *only is set when the folder's tools are the only ones.
QByteArray testTool(const QByteArray &name, bool *only)
{
    const QByteArray folder = qgetenv("DOVREL_TOOL_FOLDER");
    if (folder.isEmpty())
        return {};
    const bool asRoot = ::geteuid() == 0;
    struct stat st
    {
    };
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode)
        || (asRoot && !isRootsAlone(st)))
        return {};
    *only = ::lstat((folder + "/.only").constData(), &st) == 0;
    const QByteArray tool = folder + '/' + name;
    if (::lstat(tool.constData(), &st) != 0 || (asRoot && st.st_uid != 0))
        return {};
    if (asRoot && (::stat(tool.constData(), &st) != 0 || !isRootsAlone(st)))
        return {};
    return isExecutableFile(tool.constData()) ? tool : QByteArray();
}

int spawn(pid_t *pid, ArgumentVector &argv, ChildFileActions &actions, bool newSession,
    const QString &launchPath)
{
    if (launchPath.isEmpty())
        return ENOENT;
    if (!argv.isValid())
        return EINVAL;
    ToolEnvironment environment;
    if (launchPath.contains(QLatin1Char('/')))
        return startChild(pid, argv.path(), argv.argv(), environment.envp(), actions, newSession);
    const QString tool = systemToolPath(launchPath);
    if (tool.isEmpty())
        return ENOENT;
    const QByteArray path = encodePath(tool);
    return startChild(pid, path.constData(), argv.argv(), environment.envp(), actions, newSession);
}

int waitForChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

void closeIfOpen(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Reads both pipes until each reports end of file.
void drain(int &outFd, int &errFd, QByteArray *out, QByteArray *err)
{
    std::vector<char> buffer(1 << 16);
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[2] = { { outFd, POLLIN, 0 }, { errFd, POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t count = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (count < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            int &fd = i == 0 ? outFd : errFd;
            if (count <= 0) {
                closeIfOpen(fd);
                continue;
            }
            (i == 0 ? out : err)->append(buffer.data(), count);
        }
    }
    closeIfOpen(outFd);
    closeIfOpen(errFd);
}

} // namespace

QString systemToolPath(const QString &name)
{
    const QByteArray bytes = encodePath(name);
    if (bytes.isEmpty() || bytes.contains('/') || bytes.contains('\0') || bytes == "."
        || bytes == "..")
        return {};
    bool only = false;
    if (const QByteArray tool = testTool(bytes, &only); !tool.isEmpty())
        return decodePath(tool);
    if (only)
        return {};
    for (const QByteArray &folder : QByteArray(standardToolSearchPath).split(':')) {
        const QByteArray tool = folder + '/' + bytes;
        if (isExecutableFile(tool.constData()))
            return decodePath(tool);
    }
    return {};
}

namespace {

TaskResult runTaskWithFolder(
    const QString &launchPath, const QStringList &arguments, int folderDescriptor)
{
    TaskResult result;
    int outPipe[2] = { -1, -1 };
    int errPipe[2] = { -1, -1 };
    // Close-on-exec, so that a tool another thread starts meanwhile does not hold our write ends
    // open (which would keep us waiting for an end of file).
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return result;
    }

    ArgumentVector argv(launchPath, arguments);
    ChildFileActions actions;
    posix_spawn_file_actions_adddup2(actions.get(), outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.get(), errPipe[1], STDERR_FILENO);
    if (folderDescriptor >= 0)
        posix_spawn_file_actions_addfchdir_np(actions.get(), folderDescriptor);

    pid_t pid = -1;
    const int error = spawn(&pid, argv, actions, false, launchPath);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (error != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return result;
    }
    result.launched = true;
    drain(outPipe[0], errPipe[0], &result.standardOutput, &result.standardError);
    result.exitStatus = waitForChild(pid);
    return result;
}

} // namespace

TaskResult runTask(const QString &launchPath, const QStringList &arguments)
{
    return runTaskWithFolder(launchPath, arguments, -1);
}

TaskResult runTaskInFolder(
    int folderDescriptor, const QString &launchPath, const QStringList &arguments)
{
    if (folderDescriptor < 0)
        return {};
    return runTaskWithFolder(launchPath, arguments, folderDescriptor);
}

bool launchDetached(const QString &launchPath, const QStringList &arguments)
{
    ArgumentVector argv(launchPath, arguments);
    ChildFileActions actions;
    pid_t pid = -1;
    if (spawn(&pid, argv, actions, true, launchPath) != 0)
        return false;
    reapInBackground(pid);
    return true;
}

// ---------------------------------------------------------------- a tool run as another user

namespace {

// The kernel's own set*id and get*id calls, which act on the calling thread alone: in the forked
// child that thread is the whole process. The C library's wrappers would instead try to reach
// every thread the parent had, through locks and signals that are not safe in the child.
// Where ids once had 16 bits, the calls for 32-bit ids carry the suffix 32.
#ifdef SYS_setresuid32
#define DOVREL_ID_CALL(name) SYS_##name##32
#else
#define DOVREL_ID_CALL(name) SYS_##name
#endif
constexpr long setGroupsCall = DOVREL_ID_CALL(setgroups);
constexpr long getGroupsCall = DOVREL_ID_CALL(getgroups);
constexpr long setResGidCall = DOVREL_ID_CALL(setresgid);
constexpr long getResGidCall = DOVREL_ID_CALL(getresgid);
constexpr long setResUidCall = DOVREL_ID_CALL(setresuid);
constexpr long getResUidCall = DOVREL_ID_CALL(getresuid);
#undef DOVREL_ID_CALL

// Everything the child of runTaskInFolderAsUser needs, made before the fork.
struct UserChild
{
    const char *path = nullptr;
    char *const *argv = nullptr;
    char *const *envp = nullptr;
    int folder = -1;
    int input = -1; // /dev/null
    int output = -1;
    int error = -1;
    int report = -1; // close-on-exec: a failure's errno goes here, the tool's start closes it
    uid_t uid = 0;
    gid_t gid = 0;
    const gid_t *groups = nullptr;
    size_t groupCount = 0;
    gid_t *heldGroups = nullptr; // room for groupCount groups, to read them back
};

[[noreturn]] void failInChild(const UserChild &child)
{
    const int error = errno != 0 ? errno : EPERM;
    const ssize_t written = ::write(child.report, &error, sizeof error);
    static_cast<void>(written);
    ::_exit(127);
}

// Whether the process holds exactly the child's ids and groups.
bool holdsOnly(const UserChild &child)
{
    uid_t uids[3] = { 1, 1, 1 };
    gid_t gids[3] = { 1, 1, 1 };
    if (::syscall(getResUidCall, &uids[0], &uids[1], &uids[2]) != 0
        || ::syscall(getResGidCall, &gids[0], &gids[1], &gids[2]) != 0)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (uids[i] != child.uid || gids[i] != child.gid)
            return false;
    }
    const long held = ::syscall(getGroupsCall, child.groupCount, child.heldGroups);
    if (held != long(child.groupCount))
        return false;
    for (size_t i = 0; i < child.groupCount; ++i) {
        bool given = false;
        for (size_t j = 0; j < child.groupCount && !given; ++j)
            given = child.heldGroups[i] == child.groups[j];
        if (!given)
            return false;
    }
    return true;
}

// The child: async-signal-safe calls only, up to the tool's start.
[[noreturn]] void becomeUserAndStart(const UserChild &child)
{
    // No handler of this program may run in the child once signals are let through; SIGPIPE gets
    // its default as the tools started by posix_spawn do.
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action
        {
        };
        if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_DFL
            || (action.sa_handler == SIG_IGN && signal != SIGPIPE))
            continue;
        action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
    errno = 0;
    if (::dup2(child.input, STDIN_FILENO) < 0 || ::dup2(child.output, STDOUT_FILENO) < 0
        || ::dup2(child.error, STDERR_FILENO) < 0 || ::fchdir(child.folder) != 0)
        failInChild(child);
    // The groups first, while the process may still change them; the user id last.
    if (::syscall(setGroupsCall, child.groupCount, child.groups) != 0
        || ::syscall(setResGidCall, child.gid, child.gid, child.gid) != 0
        || ::syscall(setResUidCall, child.uid, child.uid, child.uid) != 0)
        failInChild(child);
    if (!holdsOnly(child))
        failInChild(child);
    // A user other than root must not be able to take root's ids back.
    if (child.uid != 0
        && (::syscall(setResUidCall, 0, 0, 0) == 0
            || (child.gid != 0 && ::syscall(setResGidCall, 0, 0, 0) == 0))) {
        errno = EPERM;
        failInChild(child);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(child.path, child.argv, child.envp);
    failInChild(child);
}

// The executable a launch path names: the path itself when it holds "/", else the system tool of
// that name; empty when there is none.
QByteArray executableOf(const QString &launchPath)
{
    if (launchPath.contains(QLatin1Char('/')))
        return encodePath(launchPath);
    const QString tool = systemToolPath(launchPath);
    return tool.isEmpty() ? QByteArray() : encodePath(tool);
}

} // namespace

std::optional<TaskUser> taskUserForUid(uid_t uid)
{
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(suggested > 0 ? suggested : 16384));
    passwd entry {};
    passwd *found = nullptr;
    int error = 0;
    while ((error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE
        && buffer.size() < (size_t(1) << 20))
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !found)
        return std::nullopt;
    TaskUser user;
    user.uid = uid;
    user.gid = entry.pw_gid;
    std::vector<gid_t> groups(32);
    int count = int(groups.size());
    while (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
        if (groups.size() >= 65536)
            return std::nullopt;
        groups.resize(std::max(size_t(count), groups.size() * 2));
        count = int(groups.size());
    }
    groups.resize(size_t(count));
    user.groups = std::move(groups);
    return user;
}

TaskResult runTaskInFolderAsUser(int folderDescriptor, const QString &launchPath,
    const QStringList &arguments, const TaskUser &user)
{
    TaskResult result;
    ArgumentVector argv(launchPath, arguments);
    const QByteArray path = executableOf(launchPath);
    if (folderDescriptor < 0 || !argv.isValid() || path.isEmpty())
        return result;
    ToolEnvironment environment;
    std::vector<gid_t> heldGroups(user.groups.size() + 1);

    int outPipe[2] = { -1, -1 };
    int errPipe[2] = { -1, -1 };
    int reportPipe[2] = { -1, -1 };
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const bool ready = input >= 0 && pipe2(outPipe, O_CLOEXEC) == 0
        && pipe2(errPipe, O_CLOEXEC) == 0 && pipe2(reportPipe, O_CLOEXEC) == 0;
    pid_t pid = -1;
    if (ready) {
        UserChild child;
        child.path = path.constData();
        child.argv = argv.argv();
        child.envp = environment.envp();
        child.folder = folderDescriptor;
        child.input = input;
        child.output = outPipe[1];
        child.error = errPipe[1];
        child.report = reportPipe[1];
        child.uid = user.uid;
        child.gid = user.gid;
        child.groups = user.groups.data();
        child.groupCount = user.groups.size();
        child.heldGroups = heldGroups.data();
        // Every signal stays blocked in the child until its handlers are reset.
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        pid = ::fork();
        if (pid == 0)
            becomeUserAndStart(child);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    int outRead = outPipe[0];
    int errRead = errPipe[0];
    for (int *fd : { &outPipe[1], &errPipe[1], &reportPipe[1] })
        closeIfOpen(*fd);
    int inputFd = input;
    closeIfOpen(inputFd);
    if (pid < 0) {
        closeIfOpen(outRead);
        closeIfOpen(errRead);
        closeIfOpen(reportPipe[0]);
        return result;
    }
    // End of file: the tool has started (the report pipe closed on its exec). A number: the errno
    // of the step that failed; the child has ended without starting it.
    int failure = 0;
    ssize_t got = 0;
    do {
        got = ::read(reportPipe[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    closeIfOpen(reportPipe[0]);
    if (got != 0) {
        closeIfOpen(outRead);
        closeIfOpen(errRead);
        waitForChild(pid);
        return result;
    }
    result.launched = true;
    drain(outRead, errRead, &result.standardOutput, &result.standardError);
    result.exitStatus = waitForChild(pid);
    return result;
}

} // namespace platform
