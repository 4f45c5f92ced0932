#pragma once

#include <spawn.h>
#include <sys/types.h>

// The start of a child process that running a system tool (Task) and starting a tool as
// administrator (Authorization) share: posix_spawn of an executable named by its path, never
// searched for, with default signal handling and an empty signal mask whatever the calling thread
// has set up (Qt programs often ignore SIGPIPE), and standard input from /dev/null.
namespace platform {

// Whether the path names a regular file (a link is followed) that this process may execute.
bool isExecutableFile(const char *path);

// The file actions of a start: standard input from /dev/null, then whatever the caller adds (its
// output pipes, a working folder).
class ChildFileActions
{
public:
    ChildFileActions();
    ~ChildFileActions();
    ChildFileActions(const ChildFileActions &) = delete;
    ChildFileActions &operator=(const ChildFileActions &) = delete;
    posix_spawn_file_actions_t *get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

// Starts `path` with the argument vector and environment given (both null-terminated), in a
// session of its own when newSession is set. 0 and *pid set when it started, else the error.
int startChild(pid_t *pid, const char *path, char *const *argv, char *const *envp,
    ChildFileActions &actions, bool newSession);

// Reaps the child on a thread of its own once it ends, so that no zombie stays behind a child
// that nobody waits for. Without a thread for it the child stays a zombie until this process ends.
void reapInBackground(pid_t pid);

} // namespace platform
