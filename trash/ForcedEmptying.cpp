#include "trash/ForcedEmptying.h"

#include <mutex>
#include <vector>

#include "app/AppDelegate.h"
#include "autoempty/PPopoverWindowConterller.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/FileManager.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/ParallelFor.h"
#include "platform/SystemTools.h"
#include "platform/Task.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "trash/TrashItemActions.h"
#include "trash/TrashPermission.h"
#include "trash/TrashPlaces.h"

namespace {
const QString recordFileName = QStringLiteral(".DS_Store");

std::mutex checkpointMutex;
std::function<void(const char *)> &checkpointHook()
{
    static std::function<void(const char *)> hook;
    return hook;
}

// One entry of a pass: its folder and name, and whether the pass runs "rm" for it or only looks
// whether it is still there.
struct PassEntry
{
    std::shared_ptr<VettedTrashFolder> folder;
    QString name;
    bool remove = true;
};

QStringList removeAndTest(const std::vector<PassEntry> &entries)
{
    const size_t count = entries.size();
    std::vector<char> survived(count, 0);
    // The threads only wait on their processes, so they are as many as the processes allowed.
    platform::parallelFor(count, MaxRemovalProcesses, [&](size_t i) {
        const PassEntry &entry = entries[i];
        if (entry.remove)
            entry.folder->removeEntry(entry.name);
        survived[i] = entry.folder->entryExists(entry.name) ? 1 : 0;
    });

    QStringList survivors;
    for (size_t i = 0; i < count; ++i) {
        if (survived[i])
            survivors.append(entries[i].folder->entryPath(entries[i].name));
    }
    return survivors;
}
} // namespace

QStringList emptyHomeTrash(const QString &homeTrash, bool keepRecordFile,
    const std::function<bool(const QString &path)> &isProtected)
{
    const auto folder = VettedTrashFolder::openForUse(homeTrash);
    if (!folder)
        return {};
    folder->clearImmutableFlags(QStringLiteral("."));
    std::vector<PassEntry> removals;
    for (const QString &name : folder->entryNames()) {
        if (keepRecordFile && name == recordFileName)
            continue;
        if (isProtected && isProtected(folder->entryPath(name)))
            continue;
        removals.push_back({ folder, name, true });
    }
    return removeAndTest(removals);
}

QStringList emptyVolumeTrashes(const QStringList &mountedVolumes)
{
    std::vector<PassEntry> entries;
    for (const QString &volume : trashVolumePaths(mountedVolumes)) {
        for (const QString &path : volumeTrashFolders(volume)) {
            const auto folder = VettedTrashFolder::openVolumeTrashForUse(path);
            if (!folder)
                continue;
            for (const QString &name : folder->entryNames()) {
                if (name == recordFileName)
                    continue;
                PassEntry entry { folder, name, true };
                // A folder with mode 0755 is never removed here; it is left to the remover.
                const auto status = folder->entryStatus(name);
                if (status
                    && permissionText(status->st_mode & 07777, S_ISDIR(status->st_mode))
                        == QLatin1String("493(drwxrxrx)"))
                    entry.remove = false;
                entries.push_back(std::move(entry));
            }
        }
    }
    return removeAndTest(entries);
}

bool confirmEmptyTrash(const QString &message)
{
    platform::Alert alert;
    alert.messageText = platform::localizedString(message);
    alert.addButtonWithTitle(platform::localizedString(QStringLiteral(" Empty Trash ")));
    alert.addButtonWithTitle(platform::localizedString(QStringLiteral(" Cancel ")));
    if (alert.runModal() != platform::Alert::FirstButtonReturn) {
        platform::log(QStringLiteral("Cancel"));
        return false;
    }
    platform::log(QStringLiteral("Empty Trash"));
    return true;
}

void logEmptyingAlreadyRunning()
{
    platform::log(QStringLiteral("An emptying of the Trash is already running"));
}

void showEmptyingAlreadyRunning()
{
    platform::Alert alert;
    alert.messageText
        = platform::localizedString(QStringLiteral("The Trash is already being emptied."));
    alert.addButtonWithTitle(platform::localizedString(QStringLiteral(" OK ")));
    alert.runModal();
}

void setForcedEmptyingCheckpointForTesting(std::function<void(const char *point)> checkpoint)
{
    std::lock_guard lock(checkpointMutex);
    checkpointHook() = std::move(checkpoint);
}

void forcedEmptyingCheckpoint(const char *point)
{
    std::function<void(const char *)> hook;
    {
        std::lock_guard lock(checkpointMutex);
        hook = checkpointHook();
    }
    if (hook)
        hook(point);
}

// ---------------------------------------------------------------- the application object's part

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
        && !startForcedEmptying() && isForcedEmptyingRunning())
        showEmptyingAlreadyRunning();
}

bool AppDelegate::startForcedEmptying()
{
    bool idle = false;
    if (!forcedEmptyingRuns.compare_exchange_strong(idle, true)) {
        logEmptyingAlreadyRunning();
        return false;
    }
    if (!platform::detachNewThread([this] { ForceEmptyTrashFileThreader(nullptr); })) {
        forcedEmptyingRuns = false; // no run took the claim
        return false;
    }
    return true;
}

void AppDelegate::ForceEmptyTrashFileThreader(QObject *object)
{
    Q_UNUSED(object);
    // The run walks its own copy of the protection lists, taken under the lists' lock.
    emptyingProtectionLists
        = protectViewController ? protectViewController->protectionLists() : ProtectionLists();
    forcedEmptyingCheckpoint("listsTaken");

    // The put-back records as they are now: an item trashed since the last scan is looked up too.
    ScanUserTrashDSStoreFilePath();

    const QString homeTrash = homeTrashPath();
    const QStringList homeSurvivors = emptyHomeTrash(homeTrash, !emptyingProtectionLists.isEmpty(),
        [this](const QString &path) { return CheckFileBeProtectWithPath(path); });
    if (!homeSurvivors.isEmpty()) {
        platform::performOnMainThreadAndWait(
            [this, &homeSurvivors] { ShowForceEmptyAlertToMainThread(homeSurvivors); });
    }
    forcedEmptyingCheckpoint("homePassDone");

    const QStringList volumeSurvivors
        = emptyVolumeTrashes(platform::Workspace::shared().mountedLocalVolumePaths());
    if (!volumeSurvivors.isEmpty()) {
        platform::performOnMainThreadAndWait(
            [this, &volumeSurvivors] { ShowForceEmptyAlertToMainThread(volumeSurvivors); });
    }

    CheckIfNeedDeleteConfirm();
    platform::performOnMainThreadAndWait([this] { refreshOpenTrashWindow(); });
    forcedEmptyingRuns = false;
}

void AppDelegate::refreshOpenTrashWindow()
{
    if (platform::isVisible(theTrashInfoWindow))
        ScanUserTrashFile();
}

void AppDelegate::ShowForceEmptyAlertToMainThread(const QStringList &survivors)
{
    // The two log lines this alert has always written, "123" for Cancel and "34534" for OK; kept
    // as they are.
    if (!askForAdministratorRemoval()) {
        platform::log(QStringLiteral("123"));
        return;
    }
    platform::log(QStringLiteral("34534"));
    RunAdmintoRemoveTrashFile(survivors);
}
