#include "trash/ForcedEmptying.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "app/AppDelegate.h"
#include "autoempty/PPopoverWindowConterller.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/FileManager.h"
#include "platform/Localization.h"
#include "platform/Log.h"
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

QString entryPath(const QString &folder, const QString &name)
{
    return QStringLiteral("%1/%2").arg(folder, name);
}

// Whether each of the folders is there as a folder of its own, not a symbolic link: removing the
// entries of a linked "trash" would remove the files of whatever folder the link names. A link is
// logged with its path; a missing folder is just nothing to empty.
bool realFolders(const QStringList &folders)
{
    const platform::FileManager &files = platform::FileManager::defaultManager();
    for (const QString &folder : folders) {
        const auto attributes = files.attributesOfItemAtPath(folder);
        if (attributes && attributes->isSymbolicLink)
            platform::log(QStringLiteral("Not emptied, a symbolic link: %1").arg(folder));
        if (!attributes || !attributes->isDirectory)
            return false;
    }
    return true;
}
} // namespace

namespace {
// One entry of a pass: its path, and whether the pass runs "rm -rf" for it or only looks whether it
// is still there.
struct PassEntry
{
    QString path;
    bool remove = true;
};

QStringList removeAndTest(const std::vector<PassEntry> &entries)
{
    const size_t count = entries.size();
    std::vector<char> survived(count, 0);
    std::atomic<size_t> next { 0 };
    auto work = [&] {
        const platform::FileManager &files = platform::FileManager::defaultManager();
        for (size_t i = next++; i < count; i = next++) {
            const PassEntry &entry = entries[i];
            if (entry.remove)
                platform::runTask(QStringLiteral("rm"), { QStringLiteral("-rf"), entry.path });
            survived[i] = files.fileExistsAtPath(entry.path) ? 1 : 0;
        }
    };
    // The threads only wait on their processes, so they are as many as the processes allowed.
    const size_t threads = std::min<size_t>(count, MaxRemovalProcesses);
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) {
        // Where the system gives no more threads, the ones there are do the work.
        try {
            pool.emplace_back(work);
        } catch (const std::system_error &) {
            break;
        }
    }
    work();
    for (std::thread &thread : pool)
        thread.join();

    QStringList survivors;
    for (size_t i = 0; i < count; ++i) {
        if (survived[i])
            survivors.append(entries[i].path);
    }
    return survivors;
}
} // namespace

QStringList removeTrashEntries(const QStringList &paths)
{
    std::vector<PassEntry> entries;
    entries.reserve(size_t(paths.size()));
    for (const QString &path : paths)
        entries.push_back({ path, true });
    return removeAndTest(entries);
}

QStringList emptyHomeTrash(const QString &homeTrash, bool keepRecordFile,
    const std::function<bool(const QString &path)> &isProtected)
{
    if (!realFolders({ homeTrash }))
        return {};
    platform::runClearImmutableFlags(homeTrash);
    QStringList removals;
    for (const QString &name :
        platform::FileManager::defaultManager().contentsOfDirectoryAtPath(homeTrash)) {
        if (keepRecordFile && name == recordFileName)
            continue;
        const QString path = entryPath(homeTrash, name);
        if (isProtected && isProtected(path))
            continue;
        removals.append(path);
    }
    return removeTrashEntries(removals);
}

QStringList emptyVolumeTrashes(const QStringList &mountedVolumes)
{
    const platform::FileManager &files = platform::FileManager::defaultManager();
    std::vector<PassEntry> entries;
    for (const QString &volume : trashVolumePaths(mountedVolumes)) {
        if (!realFolders({ volume + QStringLiteral("/.Trashes") }))
            continue;
        for (const QString &folder : volumeTrashFolders(volume)) {
            if (!realFolders({ folder }))
                continue;
            for (const QString &name : files.contentsOfDirectoryAtPath(folder)) {
                if (name == recordFileName)
                    continue;
                PassEntry entry { entryPath(folder, name), true };
                // A folder with mode 0755 is never removed here; it is left to the remover.
                const auto attributes = files.attributesOfItemAtPath(entry.path);
                if (attributes
                    && permissionText(attributes->permissions, attributes->isDirectory)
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
    // The alert ran the event loop: an automatic emptying may have started meanwhile.
    if (confirmEmptyTrash(QStringLiteral(
            "Dovrel will delete all items in the trash, are you sure you want to remove ?"))
        && !startForcedEmptying())
        showEmptyingAlreadyRunning();
}

bool AppDelegate::startForcedEmptying()
{
    bool idle = false;
    if (!forcedEmptyingRuns.compare_exchange_strong(idle, true)) {
        logEmptyingAlreadyRunning();
        return false;
    }
    platform::detachNewThread([this] { ForceEmptyTrashFileThreader(nullptr); });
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
    if (!askForAdministratorRemoval()) {
        platform::log(QStringLiteral("123"));
        return;
    }
    platform::log(QStringLiteral("34534"));
    RunAdmintoRemoveTrashFile(survivors);
}
