#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// Starts a tool in a session of its own and does not wait for it ("start and forget"). The child
// is reaped when it ends, so no zombie stays. Standard input is /dev/null; output is inherited.
bool launchDetached(const QString &launchPath, const QStringList &arguments);

} // namespace platform
