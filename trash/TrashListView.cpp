#include <QAbstractButton>

#include <algorithm>

#include "app/AppDelegate.h"
#include "platform/SizeText.h"
#include "platform/TableView.h"
#include "platform/Workspace.h"
#include "trash/QDViewController.h"
#include "trash/TrashIconCache.h"
#include "trash/TrashPlaces.h"
#include "trash/TrashScan.h"
#include "trash/TrashTableModel.h"

qsizetype AppDelegate::numberOfRowsInTableView(platform::TableView *tableView)
{
    if (tableView && tableView == protectTableView)
        return protectTabController ? protectTabController->count() : 0;
    if (tableView && tableView == theTableView)
        return ViewArrayController ? ViewArrayController->count() : 0;
    return 0;
}

std::shared_ptr<platform::TableCellView> AppDelegate::tableView_viewForTableColumn_row(
    platform::TableView *tableView, const QString &column, qsizetype row)
{
    if (tableView && tableView == protectTableView)
        return confirmTableCell(column, row);
    if (!tableView || tableView != theTableView)
        return nullptr;
    auto cell = tableView->makeViewWithIdentifier(column, this);
    const auto record = shownRecordAt(row);
    const std::optional<TrashTableModel::Column> shown = TrashTableModel::columnNamed(column);
    if (!record || !shown)
        return cell;
    if (std::optional<QString> text = TrashTableModel::cellText(*record, *shown))
        cell->text = std::move(text);
    if (*shown == TrashTableModel::Column::Name)
        cell->image = TrashIconCache::cellIcon(tableView, cell, record->theTrashPath(), 18);
    return cell;
}

QVariant AppDelegate::tableView_itemForRow(platform::TableView *tableView, qsizetype row)
{
    std::shared_ptr<QDTrashFileNode> record;
    if (tableView && tableView == theTableView)
        record = shownRecordAt(row);
    else if (tableView && tableView == protectTableView && protectTabController)
        record = protectTabController->objectAt(row);
    return record ? QVariant::fromValue(record) : QVariant();
}

std::shared_ptr<QDTrashFileNode> AppDelegate::shownRecordAt(qsizetype row) const
{
    return ViewArrayController ? ViewArrayController->objectAt(row) : nullptr;
}

bool AppDelegate::isShownRecord(const std::shared_ptr<QDTrashFileNode> &record) const
{
    if (!record || !ViewArrayController || !ViewArrayController->content())
        return false;
    const QDTrashFileNodeList &shown = *ViewArrayController->content();
    return std::find(shown.begin(), shown.end(), record) != shown.end();
}

void AppDelegate::doubleclickAction(QObject *sender)
{
    Q_UNUSED(sender);
    if (!theTableView)
        return;
    const auto record = theTableView->selectedItem().value<std::shared_ptr<QDTrashFileNode>>();
    if (isShownRecord(record) && !record->bFile())
        openFolderRecord(record);
}

std::shared_ptr<QDTrashFileNode> AppDelegate::clickedRecord() const
{
    if (!theTableView)
        return nullptr;
    auto record = theTableView->clickedItem().value<std::shared_ptr<QDTrashFileNode>>();
    return isShownRecord(record) ? record : nullptr;
}

void AppDelegate::OpenMenuAction(QObject *sender)
{
    Q_UNUSED(sender);
    const auto record = clickedRecord();
    if (!record)
        return;
    if (record->bFile())
        platform::Workspace::shared().openFile(record->theTrashPath());
    else
        openFolderRecord(record);
}

void AppDelegate::openFolderRecord(const std::shared_ptr<QDTrashFileNode> &folder)
{
    // The folder is opened from the vetted folder its record was listed from, never by its path.
    const auto trashFolder = folder->trashFolder();
    const auto opened = trashFolder ? trashFolder->subfolder(folder->nameInTrashFolder()) : nullptr;
    if (!opened)
        return; // a link to a folder, a mount point, or gone: nothing to go into
    const QString folderOrigin = folder->theOrignalpath();
    auto listing = std::make_shared<QDTrashFileNodeList>();
    for (const TrashEntry &entry : listTrashFolder(opened)) {
        auto record = newTrashRecord(opened, entry.name, entry.isDirectory);
        if (entry.isDirectory) {
            record->setTheFileSize(QStringLiteral("--"));
            record->setFilesize(0);
        } else {
            const quint64 size = opened->measureEntry(entry.name);
            record->setFilesize(size);
            record->setTheFileSize(platform::sizeTextString(size));
        }
        if (entry.name.startsWith(QLatin1Char('.')) || folderOrigin == QLatin1String("--"))
            record->setTheOrignalpath(QStringLiteral("--"));
        else
            record->setTheOrignalpath(folderOrigin + QLatin1Char('/') + entry.name);
        listing->push_back(std::move(record));
    }

    // The previous level keeps what was shown, copied before it is replaced, so that opening a
    // folder from the previous-level list itself keeps its records.
    const QDTrashFileNodeList shown
        = ViewArrayController ? *ViewArrayController->content() : QDTrashFileNodeList();
    *lastItemsArray = shown;
    m_lastIsListing = m_shownIsListing;
    showList(listing);
    m_shownIsListing = true;
    if (backBtn && backBtn->isHidden())
        backBtn->show();
}

void AppDelegate::showList(std::shared_ptr<QDTrashFileNodeList> list)
{
    if (ViewArrayController)
        ViewArrayController->setContent(std::move(list));
    if (theTableView) {
        theTableView->deselectAll(nullptr);
        theTableView->reloadData();
        theTableView->setNeedsDisplay(true);
    }
}

void AppDelegate::clickBackViewAction(QObject *sender)
{
    Q_UNUSED(sender);
    const bool previousLevelShown
        = ViewArrayController && ViewArrayController->content() == lastItemsArray;
    if (previousLevelShown || lastItemsArray->empty()) {
        showList(trashItemsArray);
        m_shownIsListing = false;
        if (backBtn)
            backBtn->hide();
        return;
    }
    showList(lastItemsArray);
    m_shownIsListing = m_lastIsListing;
    // Back at the top list's records, there is nothing further back to go.
    if (backBtn && !m_lastIsListing)
        backBtn->hide();
}

void AppDelegate::ShowinFinderAction(QObject *sender)
{
    Q_UNUSED(sender);
    const auto record = clickedRecord();
    if (!record)
        return;
    const QString path = record->theTrashPath();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    platform::Workspace::shared().selectFile(
        path, slash > 0 ? path.left(slash) : QStringLiteral("/"));
}
