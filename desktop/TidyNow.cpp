#include "desktop/TidyNow.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop/StorageFolder.h"
#include "platform/FolderWalk.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/PathCodec.h"

namespace {

using platform::FileManager;
using Result = FileManager::MoveResult;
using Problem = FileManager::MoveProblem;

// A log line names every entry of a move in part that the move's report names.
constexpr int loggedStays = 100;

QString text(const char *english)
{
    return platform::localizedString(QLatin1String(english));
}

// What stayed of a move in part, named: at most `named` of them, then how many more.
QString stayedEntries(const FileManager::MoveReport &report, int named)
{
    using Stayed = FileManager::MoveReport::Stayed;
    QStringList parts;
    for (const Stayed &stayed : report.stayed) {
        if (parts.size() == named)
            break;
        const char *why = stayed.reason == Stayed::NewOrChanged ? "new or changed during the move"
            : stayed.reason == Stayed::InUse ? "open for writing in another program"
                                             : "could not be removed";
        parts.append(QStringLiteral("%1 (%2)").arg(
            stayed.entry.isEmpty() ? text("the item itself") : stayed.entry, text(why)));
    }
    if (report.stayedCount > parts.size())
        parts.append(text("and %1 more").arg(report.stayedCount - parts.size()));
    return parts.join(QStringLiteral(", "));
}

// The place a refusal was met at: "" for the item itself, else " (entry)".
QString at(const FileManager::MoveReport &report)
{
    return report.entry.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(report.entry);
}

} // namespace

QString desktopFolderPath()
{
    return platform::rootedPath(QStringLiteral("/Users/%1/Desktop").arg(platform::loginName()));
}

QString storageFolderPath(const QString &storageLocation)
{
    return QStringLiteral("%1/com.Quarnix.Pellory").arg(storageLocation);
}

QString moveStayReason(Result result, const FileManager::MoveReport &report)
{
    switch (result) {
    case Result::Moved:
        return {};
    case Result::MovedInPart:
        return text("It moved in part; what was made or changed during the move stayed: %1.")
            .arg(stayedEntries(report, 10));
    case Result::SourceRemains:
        return text("It was copied, but could not be removed whole: %1.")
            .arg(stayedEntries(report, 10));
    case Result::HoldsMountPoint:
    case Result::NotRemovable:
    case Result::Failed:
    case Result::Held:
        break;
    }
    switch (report.problem) {
    case Problem::NameTaken:
        return text("An item of the same name is already there.");
    case Problem::IntoItself:
        return text("It holds the folder it was to move into.");
    case Problem::NoPermission:
        return text("There is no permission to move it%1.").arg(at(report));
    case Problem::MountPoint:
        return text("It is or holds a mounted volume%1.").arg(at(report));
    case Problem::NotRemovable:
        return text("It cannot be removed whole%1.").arg(at(report));
    case Problem::SpecialFile:
        return text("It is or holds a device node or a socket%1, which is never copied.")
            .arg(at(report));
    case Problem::DoesNotFit:
        return text("It does not fit on the volume it was to move to.");
    case Problem::NoInodesLeft:
        return text("The volume it was to move to can hold no more items.");
    case Problem::NoDescriptorsLeft:
        return text("No more files could be opened.");
    case Problem::Unreadable:
        return text("A folder in it could not be read whole%1.").arg(at(report));
    case Problem::ChangedWhileCopied:
        return text("It was written to while it was copied.");
    case Problem::DestinationGone:
        return text("The folder it was to move to was detached or moved during the move.");
    case Problem::Cancelled:
        return text("The move was stopped when Dovrel quit.");
    case Problem::None:
    case Problem::Other:
        break;
    }
    return text("It could not be moved%1: %2.")
        .arg(at(report), QString::fromLocal8Bit(strerror(report.error != 0 ? report.error : EIO)));
}

QStringList moveDesktopEntries(
    const QString &desktopFolder, const QString &storageFolder, TidyReport *report)
{
    TidyReport ignored;
    TidyReport &told = report ? *report : ignored;
    told = TidyReport();
    const FileManager &files = FileManager::defaultManager();
    // Only the storage folder itself is made: a location that is missing (a volume's path while
    // it is unplugged) gets nothing, where the volume would later hide it.
    const std::shared_ptr<VettedStorageFolder> storage
        = VettedStorageFolder::open(storageFolder, true, &told.refusal);
    if (!storage) {
        platform::log(QStringLiteral("Tidy: nothing was moved: %1").arg(told.refusal));
        return {};
    }
    const int desktop = ::open(
        platform::encodePath(desktopFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (desktop < 0)
        return {};
    // What moves of an ended run left (a kill in mid-copy) goes first.
    files.removeLeftoverMoveCopiesAt(storage->descriptor());
    files.removeLeftoverMoveCopiesAt(desktop);
    std::vector<QByteArray> names;
    platform::readFolderNames(desktop, &names);
    QStringList moved;
    auto stays = [&](const QString &name, const QString &why) {
        told.stayed.append(QStringLiteral("%1: %2").arg(platform::displayName(name), why));
    };
    // How one entry's move ended: listed, logged, or both.
    auto concluded = [&](const QString &name, Result result,
                         const FileManager::MoveReport &moveReport) {
        const QString source = QStringLiteral("%1/%2").arg(desktopFolder, name);
        const QString destination = storage->path() + QLatin1Char('/') + name;
        const QString why = moveStayReason(result, moveReport);
        switch (result) {
        case Result::Moved:
            moved.append(destination);
            return;
        case Result::MovedInPart:
            moved.append(destination);
            platform::log(QStringLiteral("Tidy: %1 moved in part; stayed on the Desktop: %2")
                              .arg(source, stayedEntries(moveReport, loggedStays)));
            break;
        case Result::SourceRemains:
            // The copy stands in the storage folder: listed, so that nothing is hidden there.
            moved.append(destination);
            platform::log(QStringLiteral("Tidy: %1 was copied to the storage folder but could not "
                                         "be removed whole from the Desktop; stayed: %2")
                              .arg(source, stayedEntries(moveReport, loggedStays)));
            break;
        case Result::HoldsMountPoint:
            platform::log(
                QStringLiteral("Tidy: %1 is or holds a mounted volume; it stays on the Desktop")
                    .arg(source));
            break;
        case Result::NotRemovable:
            platform::log(QStringLiteral("Tidy: %1 cannot be removed whole from the Desktop; it "
                                         "stays there")
                              .arg(source));
            break;
        case Result::Failed:
        case Result::Held:
            platform::log(QStringLiteral("Tidy: %1 stays on the Desktop: %2").arg(source, why));
            break;
        }
        stays(name, why);
    };
    struct Pending
    {
        QString name;
        FileManager::HeldMove held;
    };
    std::vector<Pending> pending;
    for (const QByteArray &bytes : names) {
        const QString name = platform::decodePath(bytes);
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString source = QStringLiteral("%1/%2").arg(desktopFolder, name);
        // An entry the storage folder's path goes through stays. A folder's move into its own
        // subtree fails by itself, but it is said plainly here.
        if (storageFolder == source || storageFolder.startsWith(source + QLatin1Char('/'))) {
            const QString why = text("The storage folder lies inside it.");
            platform::log(QStringLiteral("Tidy: %1 stays on the Desktop: %2").arg(source, why));
            stays(name, why);
            continue;
        }
        FileManager::MoveReport moveReport;
        FileManager::HeldMove held;
        const Result result = files.moveEntry(
            desktop, name, storage->descriptor(), storage->path(), name, &moveReport, &held);
        struct stat st
        {
        };
        if (result == Result::Held)
            pending.push_back({ name, std::move(held) });
        else if (result == Result::Failed && moveReport.error == ENOENT
            && fstatat(desktop, bytes.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since the listing (another pass took it): nothing stays
        else
            concluded(name, result, moveReport);
    }
    // Across devices, no source goes before every copy of the pass stands in the storage folder,
    // flushed: a storage volume detached at any moment of the pass leaves them all on the Desktop.
    for (Pending &move : pending) {
        FileManager::MoveReport moveReport;
        const Result result = files.finishHeldMove(move.held, &moveReport);
        concluded(move.name, result, moveReport);
    }
    ::close(desktop);
    return moved;
}
