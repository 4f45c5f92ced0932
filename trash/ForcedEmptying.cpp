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

// One entry of a pass: its folder and name, the identity it had when listed, and whether the pass
// removes it or only looks whether it is still there.
struct PassEntry
{
    std::shared_ptr<VettedTrashFolder> folder;
    QString name;
    std::optional<platform::ItemIdentity> listed;
    bool remove = true;
};

// An entry of `folder` as listed now; none when nothing stands at the name any more.
std::optional<PassEntry> listedEntry(
    const std::shared_ptr<VettedTrashFolder> &folder, const QString &name)
{
    auto identity = folder->entryIdentity(name);
    if (!identity)
        return std::nullopt;
    return PassEntry { folder, name, std::move(identity), true };
}

struct PassOutcome
{
    QStringList survivors;
    quint64 removedBytes = 0;
};

PassOutcome removeAndTest(const std::vector<PassEntry> &entries, bool measureRemoved)
{
    enum : char { Gone, Survived, Replaced };
    const size_t count = entries.size();
    std::vector<char> outcome(count, Gone);
    std::vector<quint64> sizes(count, 0);
    // The removals mostly wait on the file system, so they run as many at once as allowed.
    platform::parallelFor(count, MaxRemovalProcesses, [&](size_t i) {
        const PassEntry &entry = entries[i];
        const VettedTrashFolder &folder = *entry.folder;
        if (folder.entryIdentity(entry.name) != entry.listed) {
            // Whatever stands there now is not what was listed: the pass leaves it alone.
            outcome[i] = folder.entryStands(entry.name) ? Replaced : Gone;
            return;
        }
        if (entry.remove) {
            if (measureRemoved)
                sizes[i] = folder.measureEntry(entry.name);
            folder.removeEntry(entry.name, entry.listed);
        }
        if (folder.entryExists(entry.name) && folder.entryIdentity(entry.name) == entry.listed)
            outcome[i] = Survived;
    });

    PassOutcome result;
    for (size_t i = 0; i < count; ++i) {
        const QString path = entries[i].folder->entryPath(entries[i].name);
        if (outcome[i] == Survived)
            result.survivors.append(path);
        else if (outcome[i] == Replaced)
            platform::log(QStringLiteral("Left alone, not the item that was listed: %1").arg(path));
        else if (entries[i].remove)
            result.removedBytes += sizes[i];
    }
    return result;
}
} // namespace

QStringList emptyHomeTrash(const QString &homeTrash, bool keepRecordFile,
    const std::function<bool(const QString &path)> &isProtected)
{
    return emptyHomeTrash(homeTrash, keepRecordFile, isProtected, false).survivors;
}

HomePassResult emptyHomeTrash(const QString &homeTrash, bool keepRecordFile,
    const std::function<bool(const QString &path)> &isProtected, bool measureRemoved)
{
    HomePassResult result;
    const auto folder = VettedTrashFolder::openForUse(homeTrash, &result.refusal);
    if (!folder) {
        result.ran = result.refusal.isEmpty(); // no home Trash: nothing to empty
        return result;
    }
    result.ran = true;
    folder->clearImmutableFlags(QStringLiteral("."));
    std::vector<PassEntry> removals;
    for (const QString &name : folder->entryNames()) {
        if (keepRecordFile && name == recordFileName)
            continue;
        // The identity first: an item that takes the name after it was judged is not removed.
        auto entry = listedEntry(folder, name);
        if (!entry || (isProtected && isProtected(folder->entryPath(name))))
            continue;
        removals.push_back(std::move(*entry));
    }
    forcedEmptyingCheckpoint("homeTrashListed");
    PassOutcome outcome = removeAndTest(removals, measureRemoved);
    result.survivors = std::move(outcome.survivors);
    result.removedBytes = outcome.removedBytes;
    return result;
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
                auto entry = listedEntry(folder, name);
                if (!entry)
                    continue;
                // A folder with mode 0755 is never removed here; it is left to the remover.
                const auto status = folder->entryStatus(name);
                if (status
                    && permissionText(status->st_mode & 07777, S_ISDIR(status->st_mode))
                        == QLatin1String("493(drwxrxrx)"))
                    entry->remove = false;
                entries.push_back(std::move(*entry));
            }
        }
    }
    return removeAndTest(entries, false).survivors;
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
