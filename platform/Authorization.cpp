#include "platform/Authorization.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

#include "platform/ChildProcess.h"
#include "platform/PathCodec.h"
#include "platform/Task.h"

extern char **environ;

struct platform::AuthorizationOpaqueRef
{
    // Empty: this process is root and starts the tool itself.
    QByteArray elevationProgram;
};

namespace platform {

namespace {

// Exit statuses of pkexec when it has not started the program.
constexpr int elevationDismissed = 126;
constexpr int elevationRefused = 127;
// The option that keeps pkexec from falling back to its textual agent.
constexpr char noInternalAgent[] = "--disable-internal-agent";

std::mutex stateMutex;
AuthorizationRecorder *activeRecorder = nullptr;
QString testElevationProgram;

bool recordCreation(const AuthorizationRights *rights, AuthorizationFlags flags)
{
    std::lock_guard lock(stateMutex);
    if (!activeRecorder)
        return false;
    AuthorizationRecorder::Creation creation;
    creation.flags = flags;
    for (quint32 i = 0; rights && i < rights->count; ++i) {
        const AuthorizationItem &item = rights->items[i];
        AuthorizationRecorder::Right right;
        right.name = item.name ? QByteArray(item.name) : QByteArray();
        right.value
            = QByteArray(static_cast<const char *>(item.value), qsizetype(item.valueLength));
        right.valueLength = item.valueLength;
        right.flags = item.flags;
        creation.rights.append(right);
    }
    activeRecorder->creations.append(creation);
    return true;
}

bool recordExecution(const char *tool, char *const *arguments, AuthorizationFlags options)
{
    std::lock_guard lock(stateMutex);
    if (!activeRecorder)
        return false;
    AuthorizationRecorder::Execution execution;
    execution.tool = tool;
    execution.options = options;
    for (char *const *argument = arguments; argument && *argument; ++argument)
        execution.arguments.append(QByteArray(*argument));
    activeRecorder->executions.append(execution);
    return true;
}

// An absolute path to a file this process may execute.
bool isExecutableTool(const char *path)
{
    return path && path[0] == '/' && isExecutableFile(path);
}

// Starts argv[0] with this process's environment as it is.
bool spawn(const std::vector<const char *> &argv, bool newSession, pid_t *pid)
{
    ChildFileActions actions;
    return startChild(pid, argv.front(), const_cast<char *const *>(argv.data()), environ, actions,
               newSession)
        == 0;
}

// The command name the kernel keeps for a process (at most 15 bytes), empty once it is gone.
QByteArray processName(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().trimmed();
}

// Waits until the elevation program has either replaced itself with the tool (the process takes
// the tool's command name) or ended without starting it. Right after the start the process may
// still carry our own name for a moment, so only the tool's name counts as started.
OSStatus waitForElevation(pid_t pid, const char *tool)
{
    QByteArray toolName(tool);
    toolName = toolName.mid(toolName.lastIndexOf('/') + 1).left(15);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == elevationDismissed)
                return errAuthorizationCanceled;
            if (WIFEXITED(status) && WEXITSTATUS(status) == elevationRefused)
                return errAuthorizationDenied;
            if (WIFSIGNALED(status))
                return errAuthorizationCanceled;
            return errAuthorizationSuccess; // the tool ran and has already ended
        }
        if (done < 0 && errno != EINTR)
            return errAuthorizationToolExecuteFailure;
        const QByteArray name = processName(pid);
        if (name == toolName) {
            reapInBackground(pid);
            return errAuthorizationSuccess;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

OSStatus AuthorizationCreate(const AuthorizationRights *rights,
    const AuthorizationEnvironment *environment, AuthorizationFlags flags,
    AuthorizationRef *authorization)
{
    Q_UNUSED(environment);
    if (!authorization)
        return errAuthorizationInvalidRef;
    *authorization = nullptr;
    if (rights && rights->count > 0 && !rights->items)
        return errAuthorizationInvalidSet;
    if (recordCreation(rights, flags)) {
        *authorization = new AuthorizationOpaqueRef;
        return errAuthorizationSuccess;
    }

    QString program;
    {
        std::lock_guard lock(stateMutex);
        program = testElevationProgram;
    }
    if (program.isEmpty() && geteuid() == 0) {
        *authorization = new AuthorizationOpaqueRef;
        return errAuthorizationSuccess;
    }
    if (program.isEmpty())
        program = systemToolPath(QStringLiteral("pkexec"));
    if (program.isEmpty() || !isExecutableTool(encodePath(program).constData())
        || !(flags & kAuthorizationFlagInteractionAllowed))
        return errAuthorizationDenied;
    *authorization = new AuthorizationOpaqueRef { encodePath(program) };
    return errAuthorizationSuccess;
}

OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char *pathToTool,
    AuthorizationFlags options, char *const *arguments, FILE **communicationsPipe)
{
    if (!authorization)
        return errAuthorizationInvalidRef;
    if (communicationsPipe) {
        *communicationsPipe = nullptr;
        return errAuthorizationInvalidSet;
    }
    if (!isExecutableTool(pathToTool))
        return errAuthorizationToolExecuteFailure;
    if (recordExecution(pathToTool, arguments, options))
        return errAuthorizationSuccess;

    std::vector<const char *> argv;
    const bool elevated = !authorization->elevationProgram.isEmpty();
    if (elevated) {
        argv.push_back(authorization->elevationProgram.constData());
        // Without an authentication agent pkexec would ask for the password on whatever terminal
        // Dovrel was started from, out of the user's sight, while the main thread waits: here that
        // is a refusal instead.
        argv.push_back(noInternalAgent);
    }
    argv.push_back(pathToTool);
    for (char *const *argument = arguments; argument && *argument; ++argument)
        argv.push_back(*argument);
    argv.push_back(nullptr);

    pid_t pid = -1;
    if (!spawn(argv, !elevated, &pid))
        return errAuthorizationToolExecuteFailure;
    if (!elevated) {
        reapInBackground(pid);
        return errAuthorizationSuccess;
    }
    return waitForElevation(pid, pathToTool);
}

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags)
{
    Q_UNUSED(flags);
    if (!authorization)
        return errAuthorizationInvalidRef;
    delete authorization;
    return errAuthorizationSuccess;
}

void setAuthorizationRecorder(AuthorizationRecorder *recorder)
{
    std::lock_guard lock(stateMutex);
    activeRecorder = recorder;
}

void setElevationProgramForTesting(const QString &program)
{
    std::lock_guard lock(stateMutex);
    testElevationProgram = program;
}

} // namespace platform
