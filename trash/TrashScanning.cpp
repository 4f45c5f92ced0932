// The application object's part of the trash scan: the trash window's listing of the home Trash
// and the volume trashes on a worker, and its hand-over to the table.
#include "app/AppDelegate.h"

#include <QLabel>

#include <algorithm>
#include <thread>

#include "platform/Application.h"
#include "platform/ParallelFor.h"
#include "platform/ProgressIndicator.h"
#include "platform/SizeText.h"
#include "platform/TableView.h"
#include "platform/Window.h"
#include "trash/QDViewController.h"
#include "trash/TrashCellDelegate.h"
#include "trash/TrashPlaces.h"
#include "trash/TrashScan.h"

namespace {

// Up to this many folders of the home Trash are measured at once; each costs one measuring
// process, so the threads mostly wait on the tool.
const size_t MeasuringThreads = std::clamp(std::thread::hardware_concurrency(), 2u, 16u);

void stopScanProgress(platform::ProgressIndicator *indicator, QObject *sender)
{
    if (indicator) {
        indicator->hide();
        indicator->stopAnimation(sender);
    }
}

} // namespace

void AppDelegate::CheckTrashSourceAction(QObject *sender)
{
    Q_UNUSED(sender);
    ScanUserTrashFile();
}

void AppDelegate::ScanUserTrashFile()
{
    platform::Application::shared().activateIgnoringOtherApps(true);
    // Centred when it comes; one already open comes forward where it is.
    const bool wasShown = platform::isVisible(theTrashInfoWindow);
    platform::makeKeyAndOrderFront(theTrashInfoWindow);
    if (!wasShown)
        platform::center(theTrashInfoWindow);
    if (theIndProcesser) {
        theIndProcesser->show();
        theIndProcesser->startAnimation(this);
    }
    // The worker hands its result over on the main thread, so everything below still comes
    // first. Without a worker (the system gave no thread) the window keeps what it shows.
    if (!platform::detachNewThread([this] { ScanUserTrashFileThreader(nullptr); })) {
        stopScanProgress(theIndProcesser, this);
        return;
    }
    // What is shown stays shown, and keeps its navigation, until the result is handed over: when
    // the table shows the root list or the previous-level list itself, it keeps their records in
    // a list of its own before both are emptied (a back behaves the same with either, as the
    // previous-level list is empty now).
    if (ViewArrayController) {
        const std::shared_ptr<QDTrashFileNodeList> shown = ViewArrayController->content();
        if (shown == trashItemsArray || shown == lastItemsArray)
            ViewArrayController->setContent(std::make_shared<QDTrashFileNodeList>(*shown));
    }
    trashItemsArray->clear();
    lastItemsArray->clear();
    m_lastIsListing = false; // it is empty now
    trashFileSize = 0;
}

void AppDelegate::ScanUserTrashFileThreader(QObject *object)
{
    Q_UNUSED(object);
    ScanUserTrashDSStoreFilePath();
    TrashScanResult result = ScanUserTrashItems();
    platform::performOnMainThreadAndWait(
        [this, &result] { ScanUserTrashFileThreaderToMainThread(std::move(result)); });
}

TrashScanResult AppDelegate::ScanUserTrashItems()
{
    TrashScanResult result;

    // The home Trash: every entry is measured and counts towards the total. Folders cost one
    // measuring process each, so they are measured on several threads while one thread builds the
    // records (the first task).
    const auto homeTrash = VettedTrashFolder::openForUse(homeTrashPath());
    const std::vector<TrashEntry> homeEntries = listTrashFolder(homeTrash);
    std::vector<size_t> folders;
    for (size_t i = 0; i < homeEntries.size(); ++i) {
        if (homeEntries[i].isDirectory)
            folders.push_back(i);
    }
    std::vector<quint64> sizes(homeEntries.size(), 0);
    std::vector<std::shared_ptr<QDTrashFileNode>> homeRecords;
    homeRecords.reserve(homeEntries.size());
    auto buildRecords = [&] {
        for (size_t i = 0; i < homeEntries.size(); ++i) {
            const TrashEntry &entry = homeEntries[i];
            auto record = newTrashRecord(homeTrash, entry.name, entry.isDirectory);
            if (!entry.isDirectory)
                sizes[i] = homeTrash->measureEntry(entry.name);
            record->setTheOrignalpath(entry.name.startsWith(QLatin1Char('.'))
                    ? QStringLiteral("--")
                    : getOrigFilePath(entry.name));
            homeRecords.push_back(std::move(record));
        }
    };
    platform::parallelFor(folders.size() + 1, 1 + MeasuringThreads, [&](size_t task) {
        if (task == 0)
            buildRecords();
        else
            sizes[folders[task - 1]] = homeTrash->measureEntry(homeEntries[folders[task - 1]].name);
    });
    for (size_t i = 0; i < homeRecords.size(); ++i) {
        homeRecords[i]->setFilesize(sizes[i]);
        homeRecords[i]->setTheFileSize(platform::sizeTextString(sizes[i]));
        result.totalSize += sizes[i];
        result.records.push_back(std::move(homeRecords[i]));
    }

    // The volume trashes: folders are not measured, nothing counts towards the total, and the
    // put-back location is the volume.
    for (const QString &volume : trashVolumePaths()) {
        for (const QString &path : volumeTrashFolders(volume)) {
            const auto folder = VettedTrashFolder::openVolumeTrashForUse(path);
            for (const TrashEntry &entry : listTrashFolder(folder)) {
                auto record = newTrashRecord(folder, entry.name, entry.isDirectory);
                if (entry.isDirectory) {
                    record->setTheFileSize(QStringLiteral("--"));
                } else {
                    const quint64 size = folder->measureEntry(entry.name);
                    record->setFilesize(size);
                    record->setTheFileSize(platform::sizeTextString(size));
                }
                record->setTheOrignalpath(
                    entry.name.startsWith(QLatin1Char('.')) ? QStringLiteral("--") : volume);
                result.records.push_back(std::move(record));
            }
        }
    }
    return result;
}

void AppDelegate::ScanUserTrashFileThreaderToMainThread(TrashScanResult result)
{
    *trashItemsArray = std::move(result.records);
    trashFileSize = result.totalSize;
    stopScanProgress(theIndProcesser, this);
    if (ViewArrayController) {
        // The controller gets a list of its own holding the records, not the root list itself.
        ViewArrayController->setContent(std::make_shared<QDTrashFileNodeList>(*trashItemsArray));
    }
    m_shownIsListing = false;
    if (theTableView) {
        TrashCellDelegate::install(theTableView);
        theTableView->deselectAll(nullptr);
        theTableView->reloadData();
        theTableView->setNeedsDisplay(true);
    }
    if (trashStoragelab)
        trashStoragelab->setText(trashStorageText(trashFileSize));
}
