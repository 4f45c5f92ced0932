// The application object's actions on the trash table's rows: Delete, Secure Erase and Put Back
// of the chosen records, and the folder erase.
#include "app/AppDelegate.h"

#include <QLabel>

#include <algorithm>

#include "platform/Application.h"
#include "platform/ProgressIndicator.h"
#include "platform/TableView.h"
#include "places/TrashFolders.h"
#include "trash/QDTrashFileNode.h"
#include "trash/QDViewController.h"
#include "trash/TrashItemActions.h"
#include "trash/TrashPlaces.h"
#include "trash/TrashScan.h"

void AppDelegate::EraseFileDirectoryPath(const QString &folderPath)
{
    // The walk starts from the folder that holds the chosen one and goes on through descriptors:
    // the folder itself is entered only when it is a real folder, never through a link.
    const ParentFolder parent(folderPath);
    if (parent.descriptor() >= 0)
        eraseFolderFilesBelow(parent.descriptor(), parent.name(), folderPath);
}

QDTrashFileNodeList AppDelegate::chosenTrashRecords() const
{
    QDTrashFileNodeList chosen;
    if (!theTableView || !ViewArrayController)
        return chosen;
    // The rows as the menu found them, each with the record it showed then: a list handed over
    // since never turns the action onto other items. With the clicked record gone from the list
    // nothing is done; a selected record gone from it is left out.
    const platform::TableView::ClickedRows &clicked = theTableView->clickedRows();
    if (!clickedRecord())
        return chosen;
    for (const qsizetype row :
        chosenRecordRows(clicked.row, clicked.selectedRows, clicked.rowCount)) {
        const auto record = clicked.itemAt(row).value<std::shared_ptr<QDTrashFileNode>>();
        if (isShownRecord(record))
            chosen.push_back(record);
    }
    return chosen;
}

void AppDelegate::dropTrashRecord(
    const std::shared_ptr<QDTrashFileNode> &record, quint64 homeTrashShare)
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
    if (homeTrashShare > 0) {
        trashFileSize -= std::min(trashFileSize, homeTrashShare);
        if (trashStoragelab)
            trashStoragelab->setText(trashStorageText(trashFileSize));
    }
}

quint64 AppDelegate::homeTrashShareOf(const QDTrashFileNode &record)
{
    const auto folder = record.trashFolder();
    if (!folder || !record.theTrashPath().startsWith(homeTrashPath() + QLatin1Char('/')))
        return 0;
    return folder->measureEntry(record.nameInTrashFolder());
}

void AppDelegate::offerAdministratorRemoval(const QDTrashFileNodeList &resisting)
{
    QStringList named;
    for (const auto &record : resisting)
        named.append(record->theTrashPath());
    if (resisting.empty() || !askForAdministratorRemoval(named))
        return;
    // The remover gets exactly what the user asked to remove and is still there.
    QStringList paths;
    for (const auto &record : resisting) {
        if (holdsListedItem(*record))
            paths.append(record->theTrashPath());
    }
    RunAdmintoRemoveTrashFile(paths);
}

bool AppDelegate::startRecordRemovals(QDTrashFileNodeList records, bool measureShares,
    std::function<void(const std::shared_ptr<QDTrashFileNode> &)> remove,
    std::function<void(const std::vector<RecordRemoval> &)> finished)
{
    ++m_recordRemovalsRunning;
    if (theIndProcesser) {
        theIndProcesser->show();
        theIndProcesser->startAnimation(this);
    }
    auto hand = [this, records = std::move(records), measureShares, remove = std::move(remove),
                    finished = std::move(finished)] {
        std::vector<RecordRemoval> done;
        done.reserve(records.size());
        for (const auto &record : records) {
            RecordRemoval removal { record };
            // Only the item the row showed is acted on; whatever stands in its place is left.
            if (listedItemIsThere(*record)) {
                removal.acted = true;
                if (measureShares)
                    removal.homeTrashShare = homeTrashShareOf(*record);
                remove(record);
                removal.gone = !holdsListedItem(*record);
            }
            done.push_back(std::move(removal));
        }
        platform::performOnMainThreadAndWait([this, &done, &finished] {
            if (--m_recordRemovalsRunning == 0 && theIndProcesser) {
                theIndProcesser->hide();
                theIndProcesser->stopAnimation(this);
            }
            finished(done);
        });
    };
    if (platform::detachNewThread(std::move(hand)))
        return true;
    if (--m_recordRemovalsRunning == 0 && theIndProcesser) {
        theIndProcesser->hide();
        theIndProcesser->stopAnimation(this);
    }
    return false;
}

void AppDelegate::removeChosenTrashRecords(
    const std::function<void(const std::shared_ptr<QDTrashFileNode> &)> &remove)
{
    QDTrashFileNodeList chosen = chosenTrashRecords();
    if (chosen.empty())
        return;
    startRecordRemovals(std::move(chosen), true, remove, [this](const auto &done) {
        QDTrashFileNodeList resisting;
        for (const RecordRemoval &removal : done) {
            // A row goes with its item, or when its item was gone already; one that resisted
            // stays listed.
            if (!removal.acted || removal.gone)
                dropTrashRecord(removal.record, removal.gone ? removal.homeTrashShare : 0);
            else
                resisting.push_back(removal.record);
        }
        offerAdministratorRemoval(resisting);
    });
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
    QStringList failures;
    for (const auto &record : chosenTrashRecords()) {
        if (!listedItemIsThere(*record)) {
            dropTrashRecord(record);
            continue;
        }
        const QString location = record->theOrignalpath();
        const quint64 share = location == QLatin1String("--") ? 0 : homeTrashShareOf(*record);
        const PutBackOutcome outcome = putBackRecordItem(*record, location);
        if (outcome == PutBackOutcome::Moved)
            dropTrashRecord(record, share);
        else
            failures.append(putBackFailureLine(record->theTrashPath(), location, outcome));
    }
    showPutBackFailures(failures);
}
