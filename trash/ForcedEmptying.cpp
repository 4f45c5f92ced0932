#include "trash/ForcedEmptying.h"

#include <mutex>
#include <vector>

#include "platform/Alert.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/ParallelFor.h"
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

// One entry of a pass: its folder and name, and whether the pass removes it or only looks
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
    // The removals mostly wait on the file system, so they run as many at once as allowed.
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
