#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>

// Starting a tool as administrator, after the Mac's Authorization Services, with their names and
// meanings: AuthorizationCreate obtains the rights, AuthorizationExecuteWithPrivileges starts the
// tool as root and returns once it has started, without waiting for it to end.
//
// On this platform a process that already runs as root starts the tool itself. Any other process
// goes through the elevation program (pkexec, found on PATH, started as "pkexec
// --disable-internal-agent TOOL ARGUMENTS..."), which asks for the administrator's password
// through the session's authentication agent when it starts the tool. So the authentication happens
// inside AuthorizationExecuteWithPrivileges here, not inside AuthorizationCreate: that call blocks
// until the elevation program has either started the tool (success) or given up, and then answers
// errAuthorizationCanceled (the dialog was dismissed) or errAuthorizationDenied (refused, or no
// authentication agent to ask). AuthorizationCreate fails with errAuthorizationDenied when no
// elevation is possible at all (not root and no elevation program) or when it may not interact.
namespace platform {

using OSStatus = qint32;
using AuthorizationFlags = quint32;

constexpr OSStatus errAuthorizationSuccess = 0;
constexpr OSStatus errAuthorizationInvalidSet = -60001;
constexpr OSStatus errAuthorizationInvalidRef = -60002;
constexpr OSStatus errAuthorizationDenied = -60005;
constexpr OSStatus errAuthorizationCanceled = -60006;
constexpr OSStatus errAuthorizationToolExecuteFailure = -60031;

constexpr AuthorizationFlags kAuthorizationFlagDefaults = 0;
constexpr AuthorizationFlags kAuthorizationFlagInteractionAllowed = 1 << 0;
constexpr AuthorizationFlags kAuthorizationFlagExtendRights = 1 << 1;

inline constexpr char kAuthorizationRightExecute[] = "system.privilege.admin";

struct AuthorizationItem
{
    const char *name = nullptr;
    size_t valueLength = 0;
    void *value = nullptr;
    quint32 flags = 0;
};

struct AuthorizationItemSet
{
    quint32 count = 0;
    AuthorizationItem *items = nullptr;
};
using AuthorizationRights = AuthorizationItemSet;
using AuthorizationEnvironment = AuthorizationItemSet;

struct AuthorizationOpaqueRef;
using AuthorizationRef = AuthorizationOpaqueRef *;

OSStatus AuthorizationCreate(const AuthorizationRights *rights,
    const AuthorizationEnvironment *environment, AuthorizationFlags flags,
    AuthorizationRef *authorization);

// arguments: a null-terminated vector of arguments after the tool's path (null: none). The
// communications pipe is not supported: it must be null.
OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char *pathToTool,
    AuthorizationFlags options, char *const *arguments, FILE **communicationsPipe);

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags);

// What the stand-in was asked, for tests. While a recorder is set, nothing is started: each
// AuthorizationCreate records its rights and succeeds, each execution records the tool and its
// arguments and succeeds.
struct AuthorizationRecorder
{
    struct Right
    {
        QByteArray name;
        QByteArray value; // valueLength bytes of value
        size_t valueLength = 0;
        quint32 flags = 0;
    };
    struct Creation
    {
        QList<Right> rights;
        AuthorizationFlags flags = 0;
    };
    struct Execution
    {
        QByteArray tool;
        QList<QByteArray> arguments;
        AuthorizationFlags options = 0;
    };
    QList<Creation> creations;
    QList<Execution> executions;
};
void setAuthorizationRecorder(AuthorizationRecorder *recorder); // nullptr: real behaviour

// Replaces the elevation program and makes it be used even by a root process (tests); it gets
// pkexec's command line. An empty path restores pkexec and the direct start as root.
void setElevationProgramForTesting(const QString &program);

} // namespace platform
