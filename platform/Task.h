#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include <sys/types.h>

namespace platform {

struct TaskResult
{
    bool launched = false; // false when the tool could not be started (missing, not executable)
    int exitStatus = -1; // the exit code; 128 + the signal number when a signal ended the tool
    QByteArray standardOutput;
    QByteArray standardError;
};

// The standard search path of system tools, in its order; it is also the PATH every tool started
// here gets in its environment, whatever this process was given.
inline constexpr const char *standardToolSearchPath = "/usr/bin:/bin:/usr/sbin:/sbin";

// Where the tool `name` (a bare name) lies: the first executable file of that name in the folders
// of the standard search path, never in the inherited PATH (which may name "." or the Trash). Empty
// when there is none. Tests name a tool folder of their own in DOVREL_TOOL_FOLDER, searched first;
// a process running as root takes it only while the folder and the tool (a link and its target
// alike) are owned by root and writable by no one else. A file ".only" in that folder makes its
// tools the only ones there are.
QString systemToolPath(const QString &name);

// Runs a system tool with an argument vector, never through a shell, and waits for it to end. A
// launch path containing "/" is used as it is; a bare name is found by systemToolPath (and not
// launched when it is not found). The tool gets the standard search path as its PATH. The launch
// path and every argument go out through encodePath (platform/PathCodec.h), so paths keep their
// real bytes; a vector with U+0000 in any argument is not launched. Standard output and standard
// error are collected in full while the tool runs, so a chatty tool cannot block on a full pipe;
// standard input is /dev/null. Safe to call from many threads at once.
TaskResult runTask(const QString &launchPath, const QStringList &arguments);

// As runTask, with the tool's working folder set to the folder open at folderDescriptor (the
// child changes into the descriptor itself, not into a path). Relative arguments then name entries
// of exactly that folder, whatever is done meanwhile to the path it was opened by. A descriptor
// below 0 launches nothing.
TaskResult runTaskInFolder(
    int folderDescriptor, const QString &launchPath, const QStringList &arguments);

// A user a tool can be run as: the user id, the primary group and every group the user belongs to.
struct TaskUser
{
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t>
        groups; // the supplementary groups (getgrouplist: the primary one among them)
};

// The user `uid` as the account database describes it; nullopt when it has no such user.
std::optional<TaskUser> taskUserForUid(uid_t uid);

// As runTaskInFolder, with the tool run with the rights of `user` alone, so that the kernel
// refuses it what the user could not do: the child changes into the folder, takes the user's
// groups and ids (setgroups, setresgid, setresuid: real, effective and saved), checks that it holds
// exactly those and, for a user other than root, cannot take root's back; only then does it start
// the tool. When any step fails nothing runs and `launched` is false. Only a process running as
// root can start a tool as another user. The child of this multi-threaded process makes only
// async-signal-safe calls before the tool starts: everything it needs is made before it is forked.
TaskResult runTaskInFolderAsUser(int folderDescriptor, const QString &launchPath,
    const QStringList &arguments, const TaskUser &user);

// Starts a tool in a session of its own and does not wait for it ("start and forget"). The child
// is reaped when it ends, so no zombie stays. Standard input is /dev/null; output is inherited.
bool launchDetached(const QString &launchPath, const QStringList &arguments);

} // namespace platform
