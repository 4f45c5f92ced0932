#include "trash/TrashItemActions.h"

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "platform/Alert.h"
#include "platform/FileManager.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/PathCodec.h"
#include "platform/PathComponents.h"
#include "platform/SystemTools.h"
#include "platform/Task.h"
#include "places/TrashFolders.h"
#include "trash/QDTrashFileNode.h"
#include "trash/TrashTableModel.h"

QList<qsizetype> chosenRecordRows(
    qsizetype clickedRow, const QList<qsizetype> &selectedRows, qsizetype rowCount)
{
    if (clickedRow < 0 || clickedRow >= rowCount)
        return {};
    if (selectedRows.size() < 2)
        return { clickedRow };
    QList<qsizetype> rows;
    for (const qsizetype row : selectedRows) {
        if (row >= 0 && row < rowCount)
            rows.append(row);
    }
    rows.append(clickedRow);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool itemStandsAtPath(const QString &path)
{
    return platform::FileManager::defaultManager().attributesOfItemAtPath(path).has_value();
}

QString putBackDestination(const QString &location, const QString &nameInTrash)
{
    bool isDirectory = false;
    if (platform::FileManager::defaultManager().fileExistsAtPath(location, &isDirectory)
        && isDirectory)
        return location + QLatin1Char('/') + nameInTrash;
    return location;
}

namespace {
QString folderAbove(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

// The user whose rights Put Back acts with when the process runs as root for someone else (under
// sudo or pkexec): the trash owner. *unknown is set when that user cannot be found.
std::optional<platform::TaskUser> actingUser(bool *unknown)
{
    *unknown = false;
    const uid_t owner = trashOwnerUid();
    if (::geteuid() != 0 || owner == 0)
        return std::nullopt;
    auto user = platform::taskUserForUid(owner);
    *unknown = !user.has_value();
    return user;
}

// Put Back as `user`: every folder made, every look at the destination and the move are the
// user's own, started in the vetted folder, so that the kernel refuses what the user could not do
// and a folder swapped for a link leads only where the user may write.
PutBackOutcome putBackAsUser(const VettedTrashFolder &folder, const QString &name,
    const QString &location, const platform::TaskUser &user)
{
    auto run = [&](const QString &tool, const QStringList &arguments) {
        const platform::TaskResult result
            = platform::runTaskInFolderAsUser(folder.descriptor(), tool, arguments, user);
        return result.launched && result.exitStatus == 0;
    };
    const QString parent = folderAbove(location);
    if (!parent.isEmpty()
        && !run(QStringLiteral("mkdir"), { QStringLiteral("-p"), QStringLiteral("--"), parent }))
        return PutBackOutcome::FolderNotMade;
    // Nothing is ever replaced ("mv -n" refuses to anyway); this look only names the reason, and
    // it sees no more than the user may.
    const QString destination = run(QStringLiteral("test"), { QStringLiteral("-d"), location })
        ? location + QLatin1Char('/') + name
        : location;
    if (run(QStringLiteral("test"),
            { QStringLiteral("-e"), destination, QStringLiteral("-o"), QStringLiteral("-h"),
                destination }))
        return PutBackOutcome::DestinationTaken;
    run(QStringLiteral("mv"), { QStringLiteral("-n"), platform::entryArgument(name), location });
    return folder.entryStands(name) ? PutBackOutcome::NotMoved : PutBackOutcome::Moved;
}
} // namespace

bool isPutBackLocation(const QString &location)
{
    if (!location.startsWith(QLatin1Char('/')))
        return false;
    const QStringList components = location.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.contains(QLatin1String("..")))
        return false;
    const QStringList root = platform::systemRoot().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return components.size() > root.size()
        && std::equal(root.cbegin(), root.cend(), components.cbegin());
}

PutBackOutcome putBackItem(
    const VettedTrashFolder &folder, const QString &name, const QString &location)
{
    if (location == QLatin1String("--"))
        return PutBackOutcome::NoLocation;
    if (!isPutBackLocation(location)) {
        platform::log(QStringLiteral("Refused the put-back location %1 of %2")
                          .arg(location, folder.entryPath(name)));
        return PutBackOutcome::NotMoved;
    }
    bool unknown = false;
    if (const auto user = actingUser(&unknown))
        return putBackAsUser(folder, name, location, *user);
    if (unknown)
        return PutBackOutcome::NotMoved;

    // The process has the user's own rights.
    const platform::FileManager &files = platform::FileManager::defaultManager();
    const QString parent = folderAbove(location);
    if (!parent.isEmpty() && !files.fileExistsAtPath(parent)
        && !files.createDirectoryAtPath(parent, true))
        return PutBackOutcome::FolderNotMade;
    // Nothing is ever replaced: an item already at the destination keeps the trashed one where it
    // is.
    if (itemStandsAtPath(putBackDestination(location, name)))
        return PutBackOutcome::DestinationTaken;
    platform::runTaskInFolder(folder.descriptor(), QStringLiteral("mv"),
        { QStringLiteral("-n"), platform::entryArgument(name), location });
    return folder.entryStands(name) ? PutBackOutcome::NotMoved : PutBackOutcome::Moved;
}

QString putBackFailureLine(
    const QString &trashPath, const QString &location, PutBackOutcome outcome)
{
    QString why;
    switch (outcome) {
    case PutBackOutcome::Moved:
        return QString();
    case PutBackOutcome::NoLocation:
        why = platform::localizedString(QStringLiteral("Where it came from is not known."));
        break;
    case PutBackOutcome::FolderNotMade:
        why = platform::localizedString(QStringLiteral("The folder %1 could not be made."))
                  .arg(trashCellText(folderAbove(location)));
        break;
    case PutBackOutcome::DestinationTaken:
        why = platform::localizedString(QStringLiteral("Another item already stands at %1."))
                  .arg(trashCellText(
                      putBackDestination(location, platform::lastPathComponent(trashPath))));
        break;
    case PutBackOutcome::NotMoved:
        why = platform::localizedString(QStringLiteral("It could not be moved to %1."))
                  .arg(trashCellText(location));
        break;
    }
    return QStringLiteral("%1: %2").arg(trashCellText(platform::lastPathComponent(trashPath)), why);
}

platform::Alert putBackFailureAlert(const QStringList &lines)
{
    platform::Alert alert;
    alert.messageText = platform::localizedString(
        QStringLiteral("Some items could not be put back and are still in the Trash."));
    alert.informativeText = lines.join(QLatin1Char('\n'));
    alert.addButtonWithTitle(platform::localizedString(QStringLiteral(" OK ")));
    return alert;
}

void showPutBackFailures(const QStringList &lines)
{
    if (!lines.isEmpty())
        putBackFailureAlert(lines).runModal();
}

bool listedItemIsThere(const QDTrashFileNode &record)
{
    if (holdsListedItem(record))
        return true;
    if (recordItemStands(record))
        platform::log(QStringLiteral("Left alone, not the item that was listed: %1")
                          .arg(record.theTrashPath()));
    return false;
}

bool recordItemStands(const QDTrashFileNode &record)
{
    const auto folder = record.trashFolder();
    return folder ? folder->entryStands(record.nameInTrashFolder())
                  : itemStandsAtPath(record.theTrashPath());
}

void removeRecordItem(const QDTrashFileNode &record)
{
    if (const auto folder = record.trashFolder())
        folder->removeEntry(record.nameInTrashFolder(), record.listedIdentity());
}

void secureEraseRecordItem(const QDTrashFileNode &record)
{
    const auto folder = record.trashFolder();
    if (!folder)
        return;
    const QString name = record.nameInTrashFolder();
    const std::optional<platform::ItemIdentity> listed = record.listedIdentity();
    if (record.bFile()) {
        folder->secureRemoveEntry(name, listed);
    } else if (!listed || folder->entryIdentity(name) == listed) {
        folder->eraseFolderEntryFiles(name);
        folder->removeEntry(name, listed);
    }
}

PutBackOutcome putBackRecordItem(const QDTrashFileNode &record, const QString &location)
{
    const auto folder = record.trashFolder();
    return folder ? putBackItem(*folder, record.nameInTrashFolder(), location)
                  : PutBackOutcome::NotMoved;
}

ParentFolder::ParentFolder(const QString &path)
{
    QString cleaned = path;
    while (cleaned.size() > 1 && cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    const qsizetype slash = cleaned.lastIndexOf(QLatin1Char('/'));
    const QString name = cleaned.mid(slash + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return;
    const QString folder = slash < 0 ? QStringLiteral(".")
        : slash == 0                 ? QStringLiteral("/")
                                     : cleaned.left(slash);
    m_fd = ::open(platform::encodePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_name = name;
}

ParentFolder::~ParentFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString secureEraseInformativeText(const QStringList &paths)
{
    QString text;
    for (const QString &path : paths)
        text = QStringLiteral("%1 \n %2").arg(text, path);
    return text;
}

platform::Alert secureEraseAlert(const QStringList &paths)
{
    platform::Alert alert;
    alert.messageText = platform::localizedString(
        QStringLiteral("Are you sure you want to permanently erase the selected items ?"));
    alert.informativeText = secureEraseInformativeText(paths);
    alert.addButtonWithTitle(platform::localizedString(QStringLiteral(" Erase ")));
    alert.addButtonWithTitle(platform::localizedString(QStringLiteral(" Cancel ")));
    return alert;
}

platform::Alert administratorRemovalAlert(const QStringList &resisting)
{
    constexpr qsizetype Named = 10;
    platform::Alert alert;
    alert.messageText = platform::localizedString(
        QStringLiteral("The current user does not have permission to delete some items. Dovrel "
                       "need to change the permissions to remove them."));
    QStringList lines;
    for (qsizetype i = 0; i < std::min(Named, resisting.size()); ++i)
        lines.append(trashCellText(platform::lastPathComponent(resisting.at(i))));
    if (resisting.size() > Named)
        lines.append(
            platform::localizedString(QStringLiteral("and %1 more")).arg(resisting.size() - Named));
    alert.informativeText = lines.join(QLatin1Char('\n'));
    alert.addButtonWithTitle(platform::localizedString(QStringLiteral(" OK ")));
    alert.addButtonWithTitle(QStringLiteral(" Cancel "));
    return alert;
}

bool askForAdministratorRemoval(const QStringList &resisting)
{
    return administratorRemovalAlert(resisting).runModal() == platform::Alert::FirstButtonReturn;
}
