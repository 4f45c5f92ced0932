#include "platform/Task.h"

#include <cerrno>
#include <cstring>
#include <csignal>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Spawn attributes that give the tool default signal handling and an empty signal mask,
// whatever the calling thread has set up (Qt programs often ignore SIGPIPE).
class SpawnAttributes
{
public:
    explicit SpawnAttributes(bool newSession)
    {
        posix_spawnattr_init(&m_attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (newSession)
            flags |= POSIX_SPAWN_SETSID;
        posix_spawnattr_setflags(&m_attributes, flags);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes &) = delete;
    SpawnAttributes &operator=(const SpawnAttributes &) = delete;
    const posix_spawnattr_t *get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

class FileActions
{
public:
    FileActions() { posix_spawn_file_actions_init(&m_actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&m_actions); }
    FileActions(const FileActions &) = delete;
    FileActions &operator=(const FileActions &) = delete;
    posix_spawn_file_actions_t *get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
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

bool isExecutableFile(const QByteArray &path)
{
    struct stat st
    {
    };
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)
        && ::access(path.constData(), X_OK) == 0;
}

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
    return isExecutableFile(tool) ? tool : QByteArray();
}

int spawn(pid_t *pid, ArgumentVector &argv, posix_spawn_file_actions_t *actions,
    const SpawnAttributes &attributes, const QString &launchPath)
{
    if (launchPath.isEmpty())
        return ENOENT;
    if (!argv.isValid())
        return EINVAL;
    ToolEnvironment environment;
    if (launchPath.contains(QLatin1Char('/')))
        return posix_spawn(
            pid, argv.path(), actions, attributes.get(), argv.argv(), environment.envp());
    const QString tool = systemToolPath(launchPath);
    if (tool.isEmpty())
        return ENOENT;
    const QByteArray path = encodePath(tool);
    return posix_spawn(
        pid, path.constData(), actions, attributes.get(), argv.argv(), environment.envp());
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
        if (isExecutableFile(tool))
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
    SpawnAttributes attributes(false);
    FileActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.get(), errPipe[1], STDERR_FILENO);
    if (folderDescriptor >= 0)
        posix_spawn_file_actions_addfchdir_np(actions.get(), folderDescriptor);

    pid_t pid = -1;
    const int error = spawn(&pid, argv, actions.get(), attributes, launchPath);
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
    SpawnAttributes attributes(true);
    FileActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    pid_t pid = -1;
    if (spawn(&pid, argv, actions.get(), attributes, launchPath) != 0)
        return false;
    try {
        std::thread([pid] { waitForChild(pid); }).detach();
    } catch (...) {
        // Without a thread the child stays a zombie until we end; it was launched all the same.
    }
    return true;
}

} // namespace platform
