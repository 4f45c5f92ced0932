// The popover's desktop list: the desktop half of the popover controller. Its table shows a copy
// of one of the application object's category lists; tidy now, the refresh and the search replace
// what it shows, and the row actions move, remove, open and copy the items behind the rows.
#include "app/PPopoverviewConterller.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QDataStream>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "app/AppDelegate.h"
#include "app/WKLeftTipButton.h"
#include "desktop/DesktopRecord.h"
#include "desktop/DesktopSearch.h"
#include "desktop/StorageFolder.h"
#include "desktop/TidyNow.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/FileManager.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/PathCodec.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

namespace {

const QString kRowDragType = QStringLiteral("MyDataType");

AppDelegate *app()
{
    return AppDelegate::GetAppControllor();
}

// Whether the item is gone from where the record says it is, so that its row may go.
bool isGone(const QString &path)
{
    return !platform::FileManager::defaultManager().attributesOfItemAtPath(path).has_value();
}

// A record's icon as a row draws it: its shown size fitted into the row's icon square, centred.
QImage rowIcon(const platform::SizedImage &icon, const QSize &square)
{
    if (icon.isNull())
        return {};
    QImage canvas(square, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF drawn = icon.size.scaled(QSizeF(square), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(QPointF((square.width() - drawn.width()) / 2,
                                 (square.height() - drawn.height()) / 2),
                          drawn),
        icon.image);
    return canvas;
}

// The alert of a Restore that could not move its item back to the Desktop.
platform::Alert restoreFailureAlert(const QString &name, const QString &why)
{
    platform::Alert alert;
    alert.messageText = platform::localizedString(
        QStringLiteral("The item could not be restored to the Desktop."));
    alert.informativeText = QStringLiteral("%1: %2").arg(platform::displayName(name), why);
    alert.addButtonWithTitle(platform::localizedString(QStringLiteral(" OK ")));
    return alert;
}

// A row action on the stored item at `path` that answers why it did not finish, with its failure
// logged under the action's name.
std::function<QString()> loggedRowAction(
    const QString &action, const QString &path, QString (*act)(const QString &))
{
    return [action, path, act] {
        const QString why = act(path);
        if (!why.isEmpty())
            platform::log(QStringLiteral("%1: %2 stays: %3").arg(action, path, why));
        return why;
    };
}

void removeAll(JXFileNodeList &list, const std::shared_ptr<JXFileNode> &record)
{
    list.erase(std::remove(list.begin(), list.end(), record), list.end());
}

// A quit while a tidy copies an item to another disk leaves no half-made copy in the storage
// folder: the copy gives up, and the item stays whole on the Desktop.
void cancelMovesAtQuit()
{
    static std::once_flag connected;
    std::call_once(connected, [] {
        if (QCoreApplication *application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit,
                [] { platform::FileManager::cancelMovesInProgress(std::chrono::seconds(5)); });
    });
}

} // namespace

void PPopoverviewConterller::connectDesktopList(const platform::InterfaceFile &file)
{
    if (theTableView) {
        theTableView->setDataSource(this);
        theTableView->setDragDelegate(this);
        theTableView->registerForDraggedTypes({ kRowDragType });
        theTableView->setTarget(this);
        theTableView->setDoubleAction(QStringLiteral("doubleclickAction:"));
        theTableView->setRowMenu(file.outlet<QMenu>(QStringLiteral("desktopRowMenu")));
        theTableView->setIconSize(QSize(24, 24));
        theTableView->setHeaderViewHidden(true);
        connect(
            theTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
                tableViewSelectionDidChange(
                    { QStringLiteral("NSTableViewSelectionDidChangeNotification"), theTableView,
                        {} });
            });
    }
    tidyStayedlab = file.outlet<QLabel>(QStringLiteral("tidyStayedlab"));
    if (tidyStayedlab)
        tidyStayedlab->hide();
    if (thesearchField) {
        // The user's edits only, as the field's delegate hears them.
        connect(thesearchField, &QLineEdit::textEdited, this, [this] {
            controlTextDidChange(
                { QStringLiteral("NSControlTextDidChangeNotification"), thesearchField, {} });
        });
    }
}

QString PPopoverviewConterller::SelectTitle() const
{
    return thepBtn ? thepBtn->currentText() : QString();
}

void PPopoverviewConterller::setTableViewColor()
{
    for (QAbstractScrollArea *view :
        { theScrollView, static_cast<QAbstractScrollArea *>(theTableView) }) {
        if (!view)
            continue;
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Window, Qt::transparent);
        view->setPalette(palette);
        view->viewport()->setAutoFillBackground(false);
    }
}

void PPopoverviewConterller::SetTableControllerArray(const JXFileNodeList &records)
{
    const JXFileNodeList copy = records; // records may be one of these two lists
    tableArray->assign(copy.begin(), copy.end());
    backupArray->assign(copy.begin(), copy.end());
    m_searchTickets->shownListChanged();
}

void PPopoverviewConterller::showDesktopList(const std::shared_ptr<JXFileNodeList> &list)
{
    SetTableControllerArray(*list);
    reloadTableviewData();
}

void PPopoverviewConterller::SelectItemAction(QObject *sender)
{
    Q_UNUSED(sender);
    AppDelegate *delegate = app();
    if (!thepBtn || !delegate)
        return;
    const int index = thepBtn->currentIndex();
    const QString title = thepBtn->currentText();
    std::shared_ptr<JXFileNodeList> list;
    if (title == QLatin1String("All Content"))
        list = delegate->getDesktopAllArray();
    else if (title == QLatin1String("Pictures"))
        list = delegate->getDesktopPicArray();
    else if (title == QLatin1String("Documents"))
        list = delegate->getDesktopDocArray();
    else if (title == QLatin1String("Videos"))
        list = delegate->getDesktopVideoArray();
    else if (title == QLatin1String("Archives"))
        list = delegate->getDesktopArchArray();
    else if (title == QLatin1String("Folders"))
        list = delegate->getDesktopFolderArray();
    else if (title == QLatin1String("Other"))
        list = delegate->getDesktopOtherArray();
    if (list)
        SetTableControllerArray(*list);
    reloadTableviewData();
    thepBtn->setCurrentIndex(index);
}

void PPopoverviewConterller::reloadTableviewData()
{
    if (!theTableView)
        return;
    theTableView->reloadData();
    theTableView->setNeedsDisplay(true);
}

qsizetype PPopoverviewConterller::numberOfRowsInTableView(platform::TableView *tableView)
{
    Q_UNUSED(tableView);
    return qsizetype(tableArray->size());
}

std::shared_ptr<platform::TableCellView> PPopoverviewConterller::tableView_viewForTableColumn_row(
    platform::TableView *tableView, const QString &column, qsizetype row)
{
    if (row < 0 || column != QLatin1String("Name") || !tableView)
        return nullptr;
    std::shared_ptr<platform::TableCellView> cell = tableView->makeViewWithIdentifier(column, this);
    const std::shared_ptr<JXFileNode> record = recordAtRow(row);
    if (!record)
        return nullptr;
    cell->text = record->fileName();
    // A picture's own icon comes from a worker; the row shows the workspace icon until then.
    const QSize square = tableView->iconSize();
    cell->image
        = rowIcon(record->fileIcon([setImage = tableView->cellImageSetter(cell),
                                       weakRecord = std::weak_ptr<JXFileNode>(record), square] {
              if (const auto shown = weakRecord.lock())
                  setImage(rowIcon(shown->fileIcon(), square));
          }),
            square);
    return cell;
}

QVariant PPopoverviewConterller::tableView_itemForRow(platform::TableView *tableView, qsizetype row)
{
    Q_UNUSED(tableView);
    const std::shared_ptr<JXFileNode> record = recordAtRow(row);
    return record ? QVariant::fromValue(record) : QVariant();
}

void PPopoverviewConterller::reArrange_sourceNum_destNum(
    const JXFileNodeList &list, qint64 sourceNum, qint64 destNum)
{
    Q_UNUSED(list); // the shown list is the one rearranged, whatever list is given
    const qint64 count = qint64(tableArray->size());
    if (sourceNum < 0 || sourceNum >= count || destNum < 0 || destNum > count)
        return;
    const std::shared_ptr<JXFileNode> record = tableArray->at(size_t(sourceNum));
    tableArray->insert(tableArray->begin() + destNum, record);
    // The insertion has shifted the old entry by one when it went in before it.
    tableArray->erase(tableArray->begin() + (sourceNum < destNum ? sourceNum : sourceNum + 1));
    m_searchTickets->shownListChanged();
    if (theTableView)
        theTableView->reloadData();
}

bool PPopoverviewConterller::tableView_writeRowsWithIndexes_toPasteboard(
    platform::TableView *tableView, const QList<qsizetype> &rowIndexes, QMimeData *pasteboard)
{
    Q_UNUSED(tableView);
    if (rowIndexes.isEmpty() || !pasteboard)
        return false;
    QByteArray archive;
    QDataStream stream(&archive, QIODevice::WriteOnly);
    for (qsizetype row : rowIndexes)
        stream << qint64(row);
    pasteboard->setData(kRowDragType, archive);
    sourceIndex = *std::min_element(rowIndexes.begin(), rowIndexes.end());
    return true;
}

Qt::DropAction PPopoverviewConterller::tableView_validateDrop_proposedRow_proposedDropOperation(
    platform::TableView *tableView, const QMimeData *info, qsizetype row,
    platform::TableViewDropOperation operation)
{
    Q_UNUSED(tableView);
    Q_UNUSED(info);
    Q_UNUSED(row);
    Q_UNUSED(operation);
    return Qt::MoveAction;
}

bool PPopoverviewConterller::tableView_acceptDrop_row_dropOperation(platform::TableView *tableView,
    const QMimeData *info, qsizetype row, platform::TableViewDropOperation operation)
{
    Q_UNUSED(tableView);
    Q_UNUSED(info);
    Q_UNUSED(operation);
    reArrange_sourceNum_destNum(*tableArray, sourceIndex, row);
    return true;
}

void PPopoverviewConterller::PBypeButtonMouseEnteredHandle(
    const platform::Notification &notification)
{
    Q_UNUSED(notification);
}

void PPopoverviewConterller::PBypeButtonMouseExitedHandle(
    const platform::Notification &notification)
{
    Q_UNUSED(notification);
}

void PPopoverviewConterller::PBypeButtonMouseDownHandle(const platform::Notification &notification)
{
    AppDelegate *delegate = app();
    QObject *pressed = notification.object;
    struct KindButton
    {
        JXTypeButton *button;
        const char *normal;
        const char *down;
        std::shared_ptr<JXFileNodeList> list;
    };
    const KindButton kinds[] = {
        { allBtn, "allnombbtn", "alldownbbtn",
            delegate ? delegate->getDesktopAllArray() : nullptr },
        { imageBtn, "imagenombtn", "imagedownbtn",
            delegate ? delegate->getDesktopPicArray() : nullptr },
        { docuBtn, "docnombtn", "docdownbtn", delegate ? delegate->getDesktopDocArray() : nullptr },
        { zipBtn, "zipnombtn", "zipdownbtn", delegate ? delegate->getDesktopArchArray() : nullptr },
        { folderBtn, "foldernombtn", "folderdownbtn",
            delegate ? delegate->getDesktopFolderArray() : nullptr },
        { otherBtn, "othernombbtn", "otherdownbbtn",
            delegate ? delegate->getDesktopOtherArray() : nullptr },
    };
    if (pressed && delegate) {
        for (const KindButton &kind : kinds) {
            if (pressed != kind.button)
                continue;
            for (const KindButton &other : kinds) {
                if (other.button)
                    other.button->setImageNamed(
                        QLatin1String(other.button == pressed ? other.down : other.normal));
            }
            showDesktopList(kind.list);
            return;
        }
        if (pressed == tidyBtn) {
            tidyBtn->setImageNamed(QStringLiteral("tidynombtn"));
            ClickTidyNowAct(nullptr);
            tidyBtn->setImageNamed(QStringLiteral("tidydownbtn"));
        } else if (pressed == refreshBtn) {
            refreshBtn->setImageNamed(QStringLiteral("NSRefreshTemplate"));
            FreshCurrentDeskTop(nullptr);
            SetTableControllerArray(*delegate->getDesktopAllArray());
        } else if (pressed == setBtn) {
            setBtn->setImageNamed(QStringLiteral("NSActionTemplate"));
            delegate->ClickShowPereferenceWindow(nullptr);
        }
    }
    reloadTableviewData();
}

void PPopoverviewConterller::WKRejectButtonMouseEnteredHandle(
    const platform::Notification &notification)
{
    Q_UNUSED(notification);
}

void PPopoverviewConterller::WKRejectButtonMouseExitedHandle(
    const platform::Notification &notification)
{
    Q_UNUSED(notification);
}

void PPopoverviewConterller::WKRejectButtonMouseDownHandle(
    const platform::Notification &notification)
{
    Q_UNUSED(notification);
}

// ---------------------------------------------------------------- tidy now

void PPopoverviewConterller::ClickTidyNowAct(QObject *sender)
{
    Q_UNUSED(sender);
    AppDelegate *delegate = app();
    if (!delegate)
        return;
    // Nowhere to tidy into yet, or a location that is missing (a volume's path while it is
    // unplugged): ask for the place instead of tidying nothing in silence.
    const QString refusal = storageLocationRefusal(delegate->StorelocationPath());
    if (!refusal.isEmpty()) {
        platform::log(QStringLiteral("Tidy: nothing was moved: %1").arg(refusal));
        askForStorageLocation(refusal);
        return;
    }
    cancelMovesAtQuit();
    const QString desktop = desktopFolderPath();
    platform::detachNewThread([this, desktop] { StartTidyActThreader(desktop); });
}

void PPopoverviewConterller::StartTidyActThreader(const QString &desktopPath)
{
    Q_UNUSED(desktopPath); // formed again here
    AppDelegate *delegate = app();
    const QString location = delegate ? delegate->StorelocationPath() : QString();
    QStringList moved;
    TidyReport report;
    if (!location.isEmpty())
        moved = moveDesktopEntries(desktopFolderPath(), storageFolderPath(location), &report);
    platform::performOnMainThreadAndWait([this, &moved, &report] {
        RefreshFinishTableViewMainThreadHandle(moved);
        showTidyStays(report.stayed);
        if (!report.refusal.isEmpty())
            askForStorageLocation(report.refusal);
    });
}

void PPopoverviewConterller::RefreshFinishTableViewMainThreadHandle(const QStringList &movedPaths)
{
    AppDelegate *delegate = app();
    if (!delegate)
        return;
    for (const QString &path : movedPaths)
        delegate->addShawDesktopByPath(path);
    delegate->SortAllDataArray();
    SetTableControllerArray(*delegate->getDesktopAllArray());
    if (theTableView)
        theTableView->reloadData();
}

void PPopoverviewConterller::showTidyStays(const QStringList &stayed)
{
    if (!tidyStayedlab)
        return;
    tidyStayedlab->setVisible(!stayed.isEmpty());
    const QString line = stayed.size() == 1
        ? platform::localizedString(QStringLiteral("1 item stayed on the Desktop"))
        : platform::localizedString(QStringLiteral("%1 items stayed on the Desktop"))
              .arg(stayed.size());
    tidyStayedlab->setText(stayed.isEmpty() ? QString() : line);
    tidyStayedlab->setToolTip(stayed.join(QLatin1Char('\n')));
}

void PPopoverviewConterller::askForStorageLocation(const QString &reason)
{
    AppDelegate *delegate = app();
    if (!delegate)
        return;
    delegate->ClickShowPereferenceWindow(nullptr);
    delegate->openStorageLocationPanel(
        platform::localizedString(QStringLiteral("%1 Choose a storage location.")).arg(reason));
}

void PPopoverviewConterller::RefreshTableViewMainThreadHandle(QObject *object)
{
    // An operation that has always done nothing and that nothing calls; kept as it is.
    Q_UNUSED(object);
}

void PPopoverviewConterller::FreshCurrentDeskTop(QObject *sender)
{
    Q_UNUSED(sender);
    if (AppDelegate *delegate = app())
        delegate->freshCurrentDeskTop();
}

// ---------------------------------------------------------------- search and row actions

std::shared_ptr<JXFileNode> PPopoverviewConterller::recordAtRow(qsizetype row) const
{
    if (row < 0 || row >= qsizetype(tableArray->size()))
        return nullptr;
    return tableArray->at(size_t(row));
}

std::shared_ptr<JXFileNode> PPopoverviewConterller::menuRecord() const
{
    if (!theTableView)
        return nullptr;
    auto record = theTableView->clickedItem().value<std::shared_ptr<JXFileNode>>();
    return isListed(record) ? record : nullptr;
}

std::shared_ptr<JXFileNode> PPopoverviewConterller::selectedRecord() const
{
    if (!theTableView)
        return nullptr;
    auto record = theTableView->selectedItem().value<std::shared_ptr<JXFileNode>>();
    return isListed(record) ? record : nullptr;
}

bool PPopoverviewConterller::isListed(const std::shared_ptr<JXFileNode> &record) const
{
    if (!record)
        return false;
    for (const auto &list : { tableArray, backupArray }) {
        if (std::find(list->begin(), list->end(), record) != list->end())
            return true;
    }
    return false;
}

void PPopoverviewConterller::CopyAction(QObject *sender)
{
    Q_UNUSED(sender);
    const auto record = selectedRecord();
    if (!record)
        return;
    platform::Pasteboard &pasteboard = platform::Pasteboard::general();
    pasteboard.clearContents();
    pasteboard.writeString(record->fullFilePath());
}

struct PPopoverviewConterller::SearchRequest
{
    QString text;
    JXFileNodeList records; // the shown list when the search started
    DesktopSearchTickets::Ticket ticket;
};

void PPopoverviewConterller::controlTextDidChange(const platform::Notification &notification)
{
    if (!thesearchField || notification.object != thesearchField)
        return;
    const QString text = thesearchField->text();
    if (text.isEmpty()) {
        const JXFileNodeList unfiltered = *backupArray;
        tableArray->assign(unfiltered.begin(), unfiltered.end());
        m_searchTickets->shownListChanged();
        reloadTableviewData();
        return;
    }
    filterArray->clear();
    SearchRequest request { text, *tableArray, m_searchTickets->startSearch() };
    platform::detachNewThread(
        [this, request = std::move(request)]() mutable { StartSearchThread(std::move(request)); });
}

void PPopoverviewConterller::StartSearchThread(SearchRequest request)
{
    JXFileNodeList result = filterRecordsByName(request.records, request.text);
    platform::performOnMainThreadAndWait([this, &request, &result] {
        // A later search, or a new list, makes this result stale.
        if (!m_searchTickets->isCurrent(request.ticket))
            return;
        filterArray->swap(result);
        tableArray->assign(filterArray->begin(), filterArray->end());
        initFilterViewThreadHandle();
    });
}

void PPopoverviewConterller::initFilterViewThreadHandle()
{
    reloadTableviewData();
}

void PPopoverviewConterller::doubleclickAction(QObject *sender)
{
    Q_UNUSED(sender);
    if (const auto record = selectedRecord())
        platform::Workspace::shared().openFile(record->fullFilePath());
}

void PPopoverviewConterller::tableViewSelectionDidChange(const platform::Notification &notification)
{
    Q_UNUSED(notification);
    AppDelegate *delegate = app();
    const qsizetype row = theTableView ? theTableView->selectedRow() : -1;
    const auto record = selectedRecord();
    if (!record || !delegate)
        return;
    const QRect rowRect = theTableView->visualRect(theTableView->model()->index(int(row), 0));
    delegate->initFileInfoPoper_WithView_withNode(rowRect, theTableView, record);
}

void PPopoverviewConterller::ClickShowInFinderAct(QObject *sender)
{
    Q_UNUSED(sender);
    if (const auto record = menuRecord()) {
        const QString path = record->fullFilePath();
        platform::Workspace::shared().selectFile(path, QFileInfo(path).path());
    }
}

void PPopoverviewConterller::ClickOpenFileAct(QObject *sender)
{
    Q_UNUSED(sender);
    if (const auto record = menuRecord())
        platform::Workspace::shared().openFile(record->fullFilePath());
}

void PPopoverviewConterller::ClickCopyFileAct(QObject *sender)
{
    Q_UNUSED(sender);
    const auto record = menuRecord();
    if (!record)
        return;
    platform::Pasteboard &pasteboard = platform::Pasteboard::general();
    pasteboard.clearContents();
    pasteboard.writeFileURLs({ record->fullFilePath() });
}

void PPopoverviewConterller::dropRecord(const std::shared_ptr<JXFileNode> &record)
{
    if (AppDelegate *delegate = app()) {
        const QString &kind = record->fileKindType();
        const auto kindList = kind == DesktopKind::Folder ? delegate->getDesktopFolderArray()
            : kind == DesktopKind::Pictures               ? delegate->getDesktopPicArray()
            : kind == DesktopKind::Archives               ? delegate->getDesktopArchArray()
            : kind == DesktopKind::Documents              ? delegate->getDesktopDocArray()
                                                          : delegate->getDesktopOtherArray();
        removeAll(*delegate->getDesktopAllArray(), record);
        removeAll(*kindList, record);
    }
    removeAll(*tableArray, record);
    removeAll(*backupArray, record);
    m_searchTickets->shownListChanged();
}

void PPopoverviewConterller::actOnRecordInBackground(
    std::shared_ptr<JXFileNode> record, std::function<QString()> act, bool alertOnFailure)
{
    cancelMovesAtQuit();
    platform::detachNewThread(
        [this, record = std::move(record), act = std::move(act), alertOnFailure]() mutable {
            const QString why = act();
            platform::performOnMainThreadAndWait([this, &record, &why, alertOnFailure] {
                // The row goes only with the item: a restore onto a taken name keeps both.
                if (why.isEmpty() || isGone(record->fullFilePath())) {
                    dropRecord(record);
                    if (theTableView)
                        theTableView->reloadData();
                }
                if (!why.isEmpty() && alertOnFailure)
                    restoreFailureAlert(record->fileName(), why).runModal();
                record.reset(); // the last reference may go here, never on the worker
            });
        });
}

void PPopoverviewConterller::ClickRestoreFileAct(QObject *sender)
{
    Q_UNUSED(sender);
    if (auto record = menuRecord()) {
        const QString path = record->fullFilePath();
        actOnRecordInBackground(std::move(record),
            loggedRowAction(QStringLiteral("Restore"), path, restoreStoredItem), true);
    }
}

void PPopoverviewConterller::ClickDeleteFileAct(QObject *sender)
{
    Q_UNUSED(sender);
    if (auto record = menuRecord()) {
        const QString path = record->fullFilePath();
        actOnRecordInBackground(std::move(record),
            loggedRowAction(QStringLiteral("Delete"), path, deleteStoredItem), false);
    }
}
