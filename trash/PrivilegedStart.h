#pragma once

#include <QString>
#include <QStringList>

#include "platform/Alert.h"

// Starts a tool as administrator through the authorization stand-in, with the right
// "system.privilege.admin" naming the tool: YES once it has been started. It does not wait for the
// tool and reads nothing back. Logs "AuthorizationCreate failed!" when the rights were not given
// (refused, cancelled, no way to ask) and "AuthorizationExecuteWithPrivileges failed!" when the
// tool could not be started.
// When it answers NO, `failure` (when given) says which of the two it was.
enum class PrivilegedStartFailure { NotAuthorized, NotStarted };
bool RunPrivilegedTool(const QString &toolPath, const QStringList &arguments = {},
    PrivilegedStartFailure *failure = nullptr);

// The alert after a failed start: nothing was removed as administrator, and why (" OK ").
platform::Alert privilegedStartFailureAlert(PrivilegedStartFailure failure);

// The remover inside Dovrel's bundle: <bundle>/Contents/Resources/Tarvok.app/Contents/MacOS/Tarvok.
QString removerToolPath();

// The bundle identifier whose running application keeps the remover from being started.
inline constexpr char kRemoverBlockerIdentifier[] = "com.Vantrel.Melquist";
