// The application object's part of the forced emptying: the Empty Trash command, the one run at a
// time and its worker, and the administrator alert for what resisted.
#include "app/AppDelegate.h"

#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "trash/ForcedEmptying.h"
#include "trash/ProtectionLists.h"
#include "trash/TrashItemActions.h"
#include "trash/TrashPlaces.h"
#include "trash/TrashTableModel.h"

void AppDelegate::StrongEmptyTrash(QObject *sender)
{
    Q_UNUSED(sender);
    platform::Application::shared().activateIgnoringOtherApps(true);
    // Asking makes no sense while a run empties the same folders.
    if (isForcedEmptyingRunning()) {
        logEmptyingAlreadyRunning();
        showEmptyingAlreadyRunning();
        return;
    }
    // The alert ran the event loop: an automatic emptying may have started meanwhile. A run that
    // could not start for want of a thread has said so in the log.
    if (confirmEmptyTrash(QStringLiteral(
            "Dovrel will delete all items in the trash, are you sure you want to remove ?"))
        && !startForcedEmptying(currentProtectionLists()) && isForcedEmptyingRunning())
        showEmptyingAlreadyRunning();
}

bool AppDelegate::startForcedEmptying(const ProtectionLists &lists, bool recordsEmptying)
{
    bool idle = false;
    if (!forcedEmptyingRuns.compare_exchange_strong(idle, true)) {
        logEmptyingAlreadyRunning();
        return false;
    }
    // The run's own copy, which only its worker reads until the run ends.
    *emptyingProtectionLists = lists;
    emptyingRecordsItself = recordsEmptying;
    if (!platform::detachNewThread([this] { ForceEmptyTrashFileThreader(nullptr); })) {
        forcedEmptyingRuns = false; // no run took the claim
        return false;
    }
    return true;
}

void AppDelegate::ForceEmptyTrashFileThreader(QObject *object)
{
    Q_UNUSED(object);
    // The run walks the copy of the protection lists it was started with.
    forcedEmptyingCheckpoint("listsTaken");

    // The put-back records as they are now: an item trashed since the last scan is looked up too.
    ScanUserTrashDSStoreFilePath();

    const QString homeTrash = homeTrashPath();
    const QDateTime began = platform::currentDate();
    const bool records = emptyingRecordsItself;
    const HomePassResult home = emptyHomeTrash(
        homeTrash, emptyingProtectionLists->mayProtect(),
        [this](const QString &path) { return CheckFileBeProtectWithPath(path); }, records);
    if (!home.refusal.isEmpty()) {
        platform::performOnMainThreadAndWait(
            [this, &homeTrash, &home] { showHomeTrashRefused(homeTrash, home.refusal); });
    }
    if (!home.survivors.isEmpty()) {
        platform::performOnMainThreadAndWait(
            [this, &home] { ShowForceEmptyAlertToMainThread(home.survivors); });
    }
    forcedEmptyingCheckpoint("homePassDone");

    const QStringList volumeSurvivors
        = emptyVolumeTrashes(platform::Workspace::shared().mountedLocalVolumePaths());
    if (!volumeSurvivors.isEmpty()) {
        platform::performOnMainThreadAndWait(
            [this, &volumeSurvivors] { ShowForceEmptyAlertToMainThread(volumeSurvivors); });
    }

    CheckIfNeedDeleteConfirm();
    platform::performOnMainThreadAndWait([this, records, &home, &began] {
        if (records && home.ran)
            recordEmptying(began, home.removedBytes);
        refreshOpenTrashWindow();
    });
    forcedEmptyingRuns = false;
}

void AppDelegate::refreshOpenTrashWindow()
{
    if (platform::isVisible(theTrashInfoWindow))
        ScanUserTrashFile();
}

void AppDelegate::showHomeTrashRefused(const QString &path, const QString &why)
{
    platform::Alert alert;
    alert.messageText = platform::localizedString(QStringLiteral("The Trash was not emptied."));
    alert.informativeText = QStringLiteral("%1: %2").arg(trashCellText(path), why);
    alert.addButtonWithTitle(platform::localizedString(QStringLiteral(" OK ")));
    alert.runModal();
}

void AppDelegate::ShowForceEmptyAlertToMainThread(const QStringList &survivors)
{
    // The two log lines this alert has always written, "123" for Cancel and "34534" for OK; kept
    // as they are.
    if (!askForAdministratorRemoval(survivors)) {
        platform::log(QStringLiteral("123"));
        return;
    }
    platform::log(QStringLiteral("34534"));
    RunAdmintoRemoveTrashFile(survivors);
}
