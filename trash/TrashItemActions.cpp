#include "trash/TrashItemActions.h"

#include <algorithm>

#include "app/AppDelegate.h"
#include "platform/Alert.h"
#include "platform/FileManager.h"
#include "platform/Localization.h"
#include "platform/SystemTools.h"
#include "platform/TableView.h"
#include "platform/Task.h"
#include "trash/QDViewController.h"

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

void putBackItem(const QString &trashPath, const QString &location)
{
    const platform::FileManager &files = platform::FileManager::defaultManager();
    const QString folder = location.left(location.lastIndexOf(QLatin1Char('/')));
    if (!folder.isEmpty() && !files.fileExistsAtPath(folder))
        files.createDirectoryAtPath(folder, true);
    // Nothing is ever replaced: an item already at the destination keeps the trashed one where it
    // is.
    const QString name = trashPath.mid(trashPath.lastIndexOf(QLatin1Char('/')) + 1);
    if (!itemStandsAtPath(putBackDestination(location, name)))
        platform::runTask(QStringLiteral("mv"), { QStringLiteral("-n"), trashPath, location });
}

void eraseFolderFiles(const QString &folder)
{
    const platform::FileManager &files = platform::FileManager::defaultManager();
    for (const QString &name : files.contentsOfDirectoryAtPath(folder)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        const auto attributes = files.attributesOfItemAtPath(path);
        if (!attributes)
            continue;
        if (attributes->isDirectory)
            eraseFolderFiles(path);
        else
            platform::runSecureRemove(path);
    }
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

namespace {

void removeTree(const QString &path)
{
    platform::runTask(QStringLiteral("rm"), { QStringLiteral("-rf"), path });
}

} // namespace

void AppDelegate::EraseFileDirectoryPath(const QString &folderPath)
{
    // The folder itself is entered only when it is a real folder, never through a link.
    const auto attributes
        = platform::FileManager::defaultManager().attributesOfItemAtPath(folderPath);
    if (attributes && attributes->isDirectory)
        eraseFolderFiles(folderPath);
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
    if (!clicked || !itemStandsAtPath(clicked->theTrashPath()))
        return;
    if (!askForAdministratorRemoval())
        return;
    // The remover gets exactly what the user asked to remove and is still there.
    QStringList resisting;
    for (const auto &record : chosen) {
        if (itemStandsAtPath(record->theTrashPath()))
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
        if (!itemStandsAtPath(record->theTrashPath()))
            dropTrashRecord(record);
    }
    offerAdministratorRemoval(chosen[size_t(clickedIndex)], chosen);
}

void AppDelegate::DeleteTrashItemAction(QObject *sender)
{
    Q_UNUSED(sender);
    removeChosenTrashRecords([](const auto &record) { removeTree(record->theTrashPath()); });
}

void AppDelegate::SafeDeleteItemAction(QObject *sender)
{
    Q_UNUSED(sender);
    removeChosenTrashRecords([this](const auto &record) {
        const QString path = record->theTrashPath();
        if (record->bFile()) {
            platform::runSecureRemove(path);
        } else {
            EraseFileDirectoryPath(path);
            removeTree(path);
        }
    });
}

void AppDelegate::PutBackAction(QObject *sender)
{
    Q_UNUSED(sender);
    for (const auto &record : chosenTrashRecords(nullptr)) {
        const QString location = record->theOrignalpath();
        if (location == QLatin1String("--"))
            continue;
        const QString trashPath = record->theTrashPath();
        putBackItem(trashPath, location);
        if (!itemStandsAtPath(trashPath))
            dropTrashRecord(record);
    }
}
