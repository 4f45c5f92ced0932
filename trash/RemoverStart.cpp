// The application object's start of the remover Tarvok as administrator.
#include "app/AppDelegate.h"

#include "platform/Log.h"
#include "platform/Workspace.h"
#include "trash/PrivilegedStart.h"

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
