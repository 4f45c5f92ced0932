#include "trash/PrivilegedStart.h"

#include <vector>

#include <QFile>

#include "app/AppDelegate.h"
#include "platform/Authorization.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/PathCodec.h"
#include "platform/Workspace.h"

QString removerToolPath()
{
    return QStringLiteral("%1/Contents/Resources/Tarvok.app/Contents/MacOS/Tarvok")
        .arg(platform::Bundle::main().bundlePath());
}

platform::Alert privilegedStartFailureAlert(PrivilegedStartFailure failure)
{
    platform::Alert alert;
    alert.messageText
        = platform::localizedString(QStringLiteral("Nothing was removed as administrator."));
    alert.informativeText
        = platform::localizedString(failure == PrivilegedStartFailure::NotAuthorized
                ? QStringLiteral("The administrator's authorization was not given.")
                : QStringLiteral("The remover Tarvok could not be started."));
    alert.addButtonWithTitle(platform::localizedString(QStringLiteral(" OK ")));
    return alert;
}

bool RunPrivilegedTool(
    const QString &toolPath, const QStringList &arguments, PrivilegedStartFailure *failure)
{
    auto fail = [failure](PrivilegedStartFailure why, const char *line) {
        platform::log(QString::fromLatin1(line));
        if (failure)
            *failure = why;
        return false;
    };
    QByteArray tool = platform::encodePath(toolPath);
    platform::AuthorizationItem right;
    right.name = platform::kAuthorizationRightExecute;
    right.value = tool.data();
    right.valueLength = size_t(tool.size());
    right.flags = 0;
    const platform::AuthorizationRights rights { 1, &right };
    const platform::AuthorizationFlags flags
        = platform::kAuthorizationFlagInteractionAllowed | platform::kAuthorizationFlagExtendRights;

    platform::AuthorizationRef authorization = nullptr;
    platform::OSStatus status
        = platform::AuthorizationCreate(&rights, nullptr, flags, &authorization);
    if (status != platform::errAuthorizationSuccess)
        return fail(PrivilegedStartFailure::NotAuthorized, "AuthorizationCreate failed!");

    std::vector<QByteArray> encoded;
    encoded.reserve(size_t(arguments.size()));
    for (const QString &argument : arguments)
        encoded.push_back(platform::encodePath(argument));
    std::vector<char *> argv;
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    status = platform::AuthorizationExecuteWithPrivileges(authorization, tool.constData(),
        platform::kAuthorizationFlagDefaults, argv.data(), nullptr);
    platform::AuthorizationFree(authorization, platform::kAuthorizationFlagDefaults);
    // Here the administrator is asked when the tool starts: a refusal at that point is a refusal
    // of the rights.
    if (status == platform::errAuthorizationCanceled || status == platform::errAuthorizationDenied)
        return fail(PrivilegedStartFailure::NotAuthorized, "AuthorizationCreate failed!");
    if (status != platform::errAuthorizationSuccess)
        return fail(
            PrivilegedStartFailure::NotStarted, "AuthorizationExecuteWithPrivileges failed!");
    return true;
}

void AppDelegate::RunAdmintoRemoveTrashFile(const QStringList &paths)
{
    const QStringList running = platform::Workspace::shared().runningApplicationBundleIdentifiers();
    // The log line the remover's start has always written; kept as it is.
    platform::log(QStringLiteral("array====(%1)").arg(running.join(QStringLiteral(", "))));
    if (running.contains(QLatin1String(kRemoverBlockerIdentifier)))
        return;
    // An empty list would make the remover empty every trash: only named entries are handed over.
    if (paths.isEmpty())
        return;
    const QString tool = removerToolPath();
    platform::log(tool);
    // The user said OK to a removal as administrator: one that did not happen is told.
    PrivilegedStartFailure failure = PrivilegedStartFailure::NotStarted;
    if (!RunPrivilegedTool(tool, paths, &failure))
        privilegedStartFailureAlert(failure).runModal();
}
