#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "app/AppDelegate.h"
#include "autoempty/PPopoverWindowConterller.h"
#include "autoempty/ProtectionTest.h"
#include "autoempty/YFTableCellView.h"
#include "platform/Application.h"
#include "platform/FileManager.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/PathComponents.h"
#include "platform/TableView.h"
#include "platform/Window.h"
#include "trash/QDViewController.h"
#include "trash/TrashIconCache.h"
#include "trash/TrashItemActions.h"
#include "trash/TrashPlaces.h"
#include "trash/TrashTableModel.h"

namespace {
// The confirm table shows three lines a row (name, put-back location, date) beside a 32-point icon.
void setUpConfirmTable(platform::TableView *table)
{
    if (!table)
        return;
    table->setIconSize(QSize(32, 32));
    table->setWordWrap(true);
    table->verticalHeader()->setDefaultSectionSize(54);
}
} // namespace

QWidget *AppDelegate::GetDeleteProtectWindow()
{
    return deleteProtectWindow;
}

void AppDelegate::ShowDeleteProtectWindow(QObject *sender)
{
    Q_UNUSED(sender);
    platform::Application::shared().activateIgnoringOtherApps(true);
    if (platform::isVisible(deleteProtectWindow))
        platform::orderOut(deleteProtectWindow);
    else
        platform::makeKeyAndOrderFront(deleteProtectWindow);
}

ProtectionLists AppDelegate::currentProtectionLists() const
{
    return protectViewController ? protectViewController->protectionLists() : ProtectionLists();
}

bool AppDelegate::CheckFileBeProtectWithPath(const QString &path)
{
    if (!emptyingProtectionLists->mayProtect())
        return false;
    if (!emptyingProtectionJudge)
        emptyingProtectionJudge = std::make_unique<ProtectionJudge>(*emptyingProtectionLists);
    bool recordsWhole = true;
    const QString location = getOrigFilePath(platform::lastPathComponent(path), &recordsWhole);
    const Protection protection
        = emptyingProtectionJudge->protectionOf(path, location, recordsWhole);
    if (protection == Protection::Free)
        return false;
    // Unreadable lists hold everything: their line says most.
    if (protection == Protection::HeldForUnreadableLists || protectHoldReason.isEmpty())
        protectHoldReason = heldBackReasonText(protection);
    protectItemArray.append(path);
    return true;
}

void AppDelegate::CheckIfNeedDeleteConfirm()
{
    emptyingProtectionJudge.reset(); // the next run judges by its own lists
    const QString holdReason = std::exchange(protectHoldReason, QString());
    if (!holdReason.isEmpty())
        platform::log(QStringLiteral("Held back without a match: %1").arg(holdReason));
    if (protectItemArray.isEmpty())
        return;
    protectTabArray->clear();
    const platform::FileManager &files = platform::FileManager::defaultManager();
    // The items held back are entries of the home Trash: their rows act on them from its vetted
    // folder.
    const auto homeTrash = VettedTrashFolder::openForUse(homeTrashPath());
    for (const QString &path : std::as_const(protectItemArray)) {
        auto node = std::make_shared<QDTrashFileNode>();
        const QString name = platform::lastPathComponent(path);
        node->setTheFileName(name);
        node->setTheTrashPath(path);
        if (homeTrash && homeTrash->entryPath(name) == path) {
            node->setTrashFolder(homeTrash, name);
            node->setListedIdentity(homeTrash->entryIdentity(name));
        }
        if (const auto attributes = files.attributesOfItemAtPath(path))
            node->setLastModifiedDate(attributes->modificationDate);
        node->setTheOrignalpath(getOrigFilePath(name));
        if (node->trashFolder() && node->trashFolder()->entryExists(name))
            protectTabArray->push_back(std::move(node));
    }
    protectItemArray.clear();
    // Items held back and gone since (removed by hand, or by anything else) leave nothing to
    // decide on: no window with an empty list.
    if (protectTabArray->empty())
        return;
    platform::performOnMainThreadAndWait([this, &holdReason] {
        protectTabHoldReason = holdReason;
        NeeDeleteConfirmWarning(nullptr);
    });
}

void AppDelegate::NeeDeleteConfirmWarning(QObject *object)
{
    Q_UNUSED(object);
    platform::Application::shared().activateIgnoringOtherApps(true);
    if (protectTabController) {
        protectTabController->removeAllObjects();
        protectTabController->addObjects(*protectTabArray);
    }
    if (protectTableView) {
        setUpConfirmTable(protectTableView);
        protectTableView->reloadData();
    }
    if (protectReasonlab) {
        protectReasonlab->setText(platform::localizedString(protectTabHoldReason));
        protectReasonlab->setVisible(!protectTabHoldReason.isEmpty());
    }
    platform::makeKeyAndOrderFront(theConfirmWindow);
    platform::center(theConfirmWindow);
}

void AppDelegate::SelectProtectItems(QObject *sender)
{
    Q_UNUSED(sender);
    const auto *box = qobject_cast<QCheckBox *>(selectAllProtectBtn);
    const bool on = box ? box->checkState() == Qt::Checked
                        : (selectAllProtectBtn && selectAllProtectBtn->isChecked());
    if (protectTabController) {
        for (const auto &node : *protectTabController->content())
            node->setBSelected(on);
    }
    if (protectTableView)
        protectTableView->reloadData();
}

void AppDelegate::DeleteProtectItem(QObject *sender)
{
    Q_UNUSED(sender);
    if (!protectTabController)
        return;
    QDTrashFileNodeList chosen;
    for (const auto &node : *protectTabController->content()) {
        if (node->bSelected())
            chosen.push_back(node);
    }
    if (chosen.empty())
        return;
    startRecordRemovals(
        std::move(chosen), false, [](const auto &node) { removeRecordItem(*node); },
        [this](const auto &done) {
            // The rows as they are now lose those whose item is gone, or was gone or replaced
            // already; a row goes only when its item is gone, and what resisted is offered.
            QDTrashFileNodeList resisting;
            bool removedAny = false;
            QDTrashFileNodeList rows = *protectTabController->content();
            for (const RecordRemoval &removal : done) {
                if (removal.acted && !removal.gone) {
                    resisting.push_back(removal.record);
                    continue;
                }
                removedAny = removedAny || removal.gone;
                rows.erase(std::remove(rows.begin(), rows.end(), removal.record), rows.end());
            }
            showProtectRows(std::move(rows));
            if (removedAny)
                refreshOpenTrashWindow();
            offerAdministratorRemoval(resisting);
        });
}

void AppDelegate::PutBackProtectItem(QObject *sender)
{
    Q_UNUSED(sender);
    if (!protectTabController)
        return;
    QDTrashFileNodeList kept;
    QStringList failures;
    bool movedAny = false;
    for (const auto &node : *protectTabController->content()) {
        if (!node->bSelected()) {
            kept.push_back(node);
            continue;
        }
        if (!listedItemIsThere(*node))
            continue;
        const QString trashPath = node->theTrashPath();
        const QString location = node->theOrignalpath();
        const PutBackOutcome outcome = putBackRecordItem(*node, location);
        if (outcome == PutBackOutcome::Moved) {
            movedAny = true;
            continue;
        }
        failures.append(putBackFailureLine(trashPath, location, outcome));
        if (holdsListedItem(*node))
            kept.push_back(node);
    }
    showProtectRows(std::move(kept));
    if (movedAny)
        refreshOpenTrashWindow();
    showPutBackFailures(failures);
}

void AppDelegate::showProtectRows(QDTrashFileNodeList rows)
{
    protectTabController->setContent(std::make_shared<QDTrashFileNodeList>(std::move(rows)));
    if (protectTableView)
        protectTableView->reloadData();
}

std::shared_ptr<platform::TableCellView> AppDelegate::confirmTableCell(
    const QString &column, qsizetype row)
{
    if (column != QLatin1String("Name") || !protectTabController)
        return nullptr;
    auto cell = std::make_shared<YFTableCellView>();
    cell->identifier = column;
    const auto record = protectTabController->objectAt(row);
    if (!record)
        return cell;
    cell->fileNode = record;
    if (!record->theFileName().isNull())
        cell->text = trashCellText(record->theFileName());
    cell->image = TrashIconCache::cellIcon(protectTableView, cell, record->theTrashPath(), 32);
    if (!record->theOrignalpath().isNull())
        cell->origFullPath
            = QStringLiteral("Source Path: %1").arg(trashCellText(record->theOrignalpath()));
    const QDateTime date = record->lastModifiedDate();
    if (date.isValid())
        cell->mDatelab = trashTableDateText(date);
    cell->selectBtn = record->bSelected();
    return cell;
}
