#include "trash/TrashItemActions.h"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "platform/Alert.h"
#include "platform/FileManager.h"
#include "platform/Localization.h"
#include "platform/PathCodec.h"
#include "platform/SystemTools.h"
#include "platform/TableView.h"
#include "platform/Task.h"
#include "trash/QDViewController.h"
#include "trash/TrashPlaces.h"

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

void putBackItem(const VettedTrashFolder &folder, const QString &name, const QString &location)
{
    const platform::FileManager &files = platform::FileManager::defaultManager();
    const QString parent = location.left(location.lastIndexOf(QLatin1Char('/')));
    if (!parent.isEmpty() && !files.fileExistsAtPath(parent))
        files.createDirectoryAtPath(parent, true);
    // Nothing is ever replaced: an item already at the destination keeps the trashed one where it
    // is.
    if (!itemStandsAtPath(putBackDestination(location, name)))
        platform::runTaskInFolder(folder.descriptor(), QStringLiteral("mv"),
            { QStringLiteral("-n"), platform::entryArgument(name), location });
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
        folder->removeEntry(record.nameInTrashFolder());
}

void secureEraseRecordItem(const QDTrashFileNode &record)
{
    const auto folder = record.trashFolder();
    if (!folder)
        return;
    const QString name = record.nameInTrashFolder();
    if (record.bFile()) {
        folder->secureRemoveEntry(name);
    } else {
        folder->eraseFolderEntryFiles(name);
        folder->removeEntry(name);
    }
}

void putBackRecordItem(const QDTrashFileNode &record, const QString &location)
{
    if (const auto folder = record.trashFolder())
        putBackItem(*folder, record.nameInTrashFolder(), location);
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

platform::Alert administratorRemovalAlert()
{
    platform::Alert alert;
    alert.messageText = platform::localizedString(
        QStringLiteral("The current user does not have permission to delete some items. Dovrel "
                       "need to change the permissions to remove them."));
    alert.addButtonWithTitle(platform::localizedString(QStringLiteral(" OK ")));
    alert.addButtonWithTitle(QStringLiteral(" Cancel "));
    return alert;
}

bool askForAdministratorRemoval()
{
    return administratorRemovalAlert().runModal() == platform::Alert::FirstButtonReturn;
}

void AppDelegate::EraseFileDirectoryPath(const QString &folderPath)
{
    // The walk starts from the folder that holds the chosen one and goes on through descriptors:
    // the folder itself is entered only when it is a real folder, never through a link.
    const ParentFolder parent(folderPath);
    if (parent.descriptor() >= 0)
        eraseFolderFilesBelow(parent.descriptor(), parent.name());
}

QDTrashFileNodeList AppDelegate::chosenTrashRecords(qsizetype *clickedIndex) const
{
    QDTrashFileNodeList chosen;
    if (!theTableView || !ViewArrayController)
        return chosen;
    const qsizetype clicked = theTableView->clickedRow();
    const QList<qsizetype> rows = chosenRecordRows(
        clicked, theTableView->selectedRowIndexes(), ViewArrayController->count());
    for (const qsizetype row : rows) {
        if (row == clicked && clickedIndex)
            *clickedIndex = qsizetype(chosen.size());
        chosen.push_back(ViewArrayController->objectAt(row));
    }
    return chosen;
}

void AppDelegate::dropTrashRecord(const std::shared_ptr<QDTrashFileNode> &record)
{
    auto drop = [&](QDTrashFileNodeList &list) {
        list.erase(std::remove(list.begin(), list.end(), record), list.end());
    };
    drop(*trashItemsArray);
    if (ViewArrayController && ViewArrayController->content())
        drop(*ViewArrayController->content());
    if (theTableView) {
        theTableView->deselectAll(nullptr);
        theTableView->reloadData();
        theTableView->setNeedsDisplay(true);
    }
}

void AppDelegate::offerAdministratorRemoval(
    const std::shared_ptr<QDTrashFileNode> &clicked, const QDTrashFileNodeList &chosen)
{
    if (!clicked || !recordItemStands(*clicked))
        return;
    if (!askForAdministratorRemoval())
        return;
    // The remover gets exactly what the user asked to remove and is still there.
    QStringList resisting;
    for (const auto &record : chosen) {
        if (recordItemStands(*record))
            resisting.append(record->theTrashPath());
    }
    RunAdmintoRemoveTrashFile(resisting);
}

void AppDelegate::removeChosenTrashRecords(
    const std::function<void(const std::shared_ptr<QDTrashFileNode> &)> &remove)
{
    qsizetype clickedIndex = -1;
    const QDTrashFileNodeList chosen = chosenTrashRecords(&clickedIndex);
    if (chosen.empty())
        return;
    for (const auto &record : chosen) {
        remove(record);
        // A row goes only with its item: one that resisted stays listed.
        if (!recordItemStands(*record))
            dropTrashRecord(record);
    }
    offerAdministratorRemoval(chosen[size_t(clickedIndex)], chosen);
}

void AppDelegate::DeleteTrashItemAction(QObject *sender)
{
    Q_UNUSED(sender);
    removeChosenTrashRecords([](const auto &record) { removeRecordItem(*record); });
}

void AppDelegate::SafeDeleteItemAction(QObject *sender)
{
    Q_UNUSED(sender);
    removeChosenTrashRecords([](const auto &record) { secureEraseRecordItem(*record); });
}

void AppDelegate::PutBackAction(QObject *sender)
{
    Q_UNUSED(sender);
    for (const auto &record : chosenTrashRecords(nullptr)) {
        const QString location = record->theOrignalpath();
        if (location == QLatin1String("--"))
            continue;
        putBackRecordItem(*record, location);
        if (!recordItemStands(*record))
            dropTrashRecord(record);
    }
}
