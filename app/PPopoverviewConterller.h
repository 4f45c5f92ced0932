#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "platform/TableView.h"
#include "platform/ViewController.h"

class QAbstractButton;
class QAbstractScrollArea;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QSlider;

class DesktopSearchTickets;
class JXFileNode;
using JXFileNodeList = std::vector<std::shared_ptr<JXFileNode>>;
class JXTypeButton;

namespace platform {
class NotificationCenter;
class TableView;
struct Notification;
} // namespace platform

// The controller of the interface file "PopoView". Its one view carries the automatic-emptying
// settings, the desktop list and the start-at-login box; it is placed in the automatic-emptying
// window and is the status popover's content. The settings half is defined in autoempty/, the
// start-at-login box in app/, the desktop list in desktop/.
class PPopoverviewConterller : public platform::ViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDragDelegate
{
    Q_OBJECT
public:
    PPopoverviewConterller(); // init
    ~PPopoverviewConterller() override;

    // Outlets come from "PopoView" alone; the main interface file that creates the controller
    // binds none of them.
    void connectOutlets(const platform::InterfaceFile &file) override;
    void viewDidLoad() override;
    void awakeFromNib() override;

    // ---- automatic-emptying settings
    void ShowLastCleanUpInfo_FileDate(const QVariant &sizeText, const QVariant &dateText);
    QString getTimeFrequency() const;
    bool BCheckDate() const;
    bool BCheckStorage() const;
    void readConfigfileInfo();
    // The threshold label and slider show the stored TrashStorage as the six-hourly check counts
    // it, whether the size check is on or off; with none stored they keep what they show.
    void showStorageThreshold();

    // ---- start at login
    void addSenvikAppAsLoginItem();
    void deleteSenvikAppFromLoginItem();

    // ---- desktop list
    QString SelectTitle() const;
    void setTableViewColor();
    void SetTableControllerArray(const JXFileNodeList &records);
    void reloadTableviewData();
    qsizetype numberOfRowsInTableView(platform::TableView *tableView) override;
    std::shared_ptr<platform::TableCellView> tableView_viewForTableColumn_row(
        platform::TableView *tableView, const QString &column, qsizetype row) override;
    QVariant tableView_itemForRow(platform::TableView *tableView, qsizetype row) override;
    void reArrange_sourceNum_destNum(const JXFileNodeList &list, qint64 sourceNum, qint64 destNum);
    bool tableView_writeRowsWithIndexes_toPasteboard(platform::TableView *tableView,
        const QList<qsizetype> &rowIndexes, QMimeData *pasteboard) override;
    Qt::DropAction tableView_validateDrop_proposedRow_proposedDropOperation(
        platform::TableView *tableView, const QMimeData *info, qsizetype row,
        platform::TableViewDropOperation operation) override;
    bool tableView_acceptDrop_row_dropOperation(platform::TableView *tableView,
        const QMimeData *info, qsizetype row, platform::TableViewDropOperation operation) override;

    // ---- tidy now: the worker, and its step on the main thread
    void StartTidyActThreader(const QString &desktopPath);
    void RefreshFinishTableViewMainThreadHandle(const QStringList &movedPaths);
    void RefreshTableViewMainThreadHandle(QObject *object);

    // ---- desktop search and row actions
    struct SearchRequest; // defined with the desktop list
    void controlTextDidChange(const platform::Notification &notification);
    void StartSearchThread(SearchRequest request);
    void initFilterViewThreadHandle();
    void tableViewSelectionDidChange(const platform::Notification &notification);

    // ---- desktop list: the handlers of the type buttons and of the reject buttons
    void PBypeButtonMouseEnteredHandle(const platform::Notification &notification);
    void PBypeButtonMouseExitedHandle(const platform::Notification &notification);
    void PBypeButtonMouseDownHandle(const platform::Notification &notification);
    void WKRejectButtonMouseEnteredHandle(const platform::Notification &notification);
    void WKRejectButtonMouseExitedHandle(const platform::Notification &notification);
    void WKRejectButtonMouseDownHandle(const platform::Notification &notification);

    // The one-decimal size text: a new string, also left in buffer.
    QString size_to_unit_out_buffer(quint64 size, char *buffer);
    static char *class_size_to_unit_out_buffer(quint64 size, char *buffer);

public Q_SLOTS:
    void ChangeTheTrashTime(QObject *sender);
    void CheckSenvikTimeAction(QObject *sender);
    void CheckShowWarningAction(QObject *sender);
    void CheckTheStorageAction(QObject *sender);
    void TragTheStorageAction(QObject *sender);
    void ClickSenvikOnLogin(QObject *sender);
    // desktop list
    void SelectItemAction(QObject *sender);
    void CopyAction(QObject *sender);
    void ClickTidyNowAct(QObject *sender);
    void FreshCurrentDeskTop(QObject *sender);
    void doubleclickAction(QObject *sender);
    void ClickShowInFinderAct(QObject *sender);
    void ClickOpenFileAct(QObject *sender);
    void ClickCopyFileAct(QObject *sender);
    void ClickRestoreFileAct(QObject *sender);
    void ClickDeleteFileAct(QObject *sender);

public:
    // ---- desktop list
    QAbstractScrollArea *theScrollView = nullptr;
    platform::TableView *theTableView = nullptr;
    platform::NotificationCenter *nc = nullptr;
    QComboBox *thepBtn = nullptr;
    std::shared_ptr<JXFileNodeList> tableArray;
    JXTypeButton *allBtn = nullptr;
    JXTypeButton *imageBtn = nullptr;
    JXTypeButton *docuBtn = nullptr;
    JXTypeButton *folderBtn = nullptr;
    JXTypeButton *zipBtn = nullptr;
    JXTypeButton *otherBtn = nullptr;
    JXTypeButton *tidyBtn = nullptr;
    JXTypeButton *refreshBtn = nullptr;
    JXTypeButton *setBtn = nullptr;
    QMenu *setMenu = nullptr;
    QLineEdit *thesearchField = nullptr;
    std::shared_ptr<JXFileNodeList> filterArray;
    std::shared_ptr<JXFileNodeList> backupArray;
    qint64 sourceIndex = 0;
    QLabel *tidyStayedlab = nullptr; // "N items stayed on the Desktop", the reasons on hover

    // ---- automatic-emptying settings and start at login
    QAbstractButton *cleanTimeCheckBtn = nullptr;
    QAbstractButton *cleanStorageCheckBtn = nullptr;
    QAbstractButton *autoLunchBtn = nullptr;
    QComboBox *theTimeBtn = nullptr;
    QSlider *storageSlider = nullptr;
    QLabel *storagelab = nullptr;
    QLabel *lastCleanupInfolab = nullptr;
    QLabel *lastCleanupSizelab = nullptr;
    QLabel *lastCleanupDatelab = nullptr;
    QAbstractButton *showwarningCheckBtn = nullptr;

private:
    void setUpPanel(); // the steps that awakeFromNib and viewDidLoad share
    // Desktop list: its table, search field and row menu, wired after the outlets are bound.
    void connectDesktopList(const platform::InterfaceFile &file);
    void showDesktopList(const std::shared_ptr<JXFileNodeList> &list);
    std::shared_ptr<JXFileNode> recordAtRow(qsizetype row) const;
    // The record of the row the menu was opened on, and of the selected row, as the table took
    // them then; nothing once the record has left the list.
    std::shared_ptr<JXFileNode> menuRecord() const;
    std::shared_ptr<JXFileNode> selectedRecord() const;
    bool isListed(const std::shared_ptr<JXFileNode> &record) const;
    void dropRecord(const std::shared_ptr<JXFileNode> &record);
    // Restore and Delete: `act` runs on a worker and answers why it did not finish (empty when it
    // did); back on the main thread the record's row goes when it finished or the item is gone,
    // and stays otherwise; with `alertOnFailure` the reason is shown in an alert.
    void actOnRecordInBackground(
        std::shared_ptr<JXFileNode> record, std::function<QString()> act, bool alertOnFailure);
    // After a tidy: the line that tells how many Desktop items stayed, with their reasons.
    void showTidyStays(const QStringList &stayed);
    // The preferences, open on the storage location's panel, which tells `reason`.
    void askForStorageLocation(const QString &reason);

    std::unique_ptr<DesktopSearchTickets> m_searchTickets;
};
