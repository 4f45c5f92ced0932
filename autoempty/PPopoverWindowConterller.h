#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <mutex>

#include "autoempty/ProtectionTest.h"
#include "platform/TableView.h"
#include "platform/ViewController.h"

class QLineEdit;
class QWidget;
class WKLeftTipButton;

namespace platform {
class NotificationCenter;
class OpenPanel;
struct Notification;
} // namespace platform

// The protection lists (interface file "PopWindowController"): protected extensions and protected
// folders, kept in memory and under FileFormatData and FileLocationData in the user defaults. Its
// view goes into the protection window.
//
// The window changes the lists on the main thread while an emptying may read them on its worker:
// every change and every read holds listsLock, and an emptying works on a copy of both lists taken
// when it starts, so a change counts from the next emptying and is never lost.
//
// A list stored in another form than a list of texts (another program wrote it, or an older
// version) is logged and left in the settings as it is until the user changes that list: a text
// is read as the list of that one entry, anything else as a list that cannot be read, with which
// the emptying holds every item back (ProtectionLists::unreadable).
class PPopoverWindowConterller : public platform::ViewController,
                                 public platform::TableViewDataSource
{
    Q_OBJECT
public:
    PPopoverWindowConterller(); // init
    ~PPopoverWindowConterller() override;

    void connectOutlets(const platform::InterfaceFile &file) override;
    void awakeFromNib() override;
    void setTableViewColor();
    // Copies, each taken under the lists' lock.
    QStringList getFileFormatDataArray() const;
    QStringList getLocationDataArray() const;
    // Both lists, taken together under the lock: what one emptying walks.
    ProtectionLists protectionLists() const;
    void viewDidLoad() override;
    void WKLeftButtonMouseDownHandle(const platform::Notification &notification);

    // The end of the folder panel: return code 1 is OK.
    void openPanelDidEnd5_returnCode5_contextInfo5(
        platform::OpenPanel *panel, qint32 returnCode, void *contextInfo);
    void reloadTableviewData();

    // Data source of both tables.
    qsizetype numberOfRowsInTableView(platform::TableView *tableView) override;
    QVariant tableView_objectValueForTableColumn_row(
        platform::TableView *tableView, const QString &column, qsizetype row);
    std::shared_ptr<platform::TableCellView> tableView_viewForTableColumn_row(
        platform::TableView *tableView, const QString &column, qsizetype row) override;
    // The key of the entry a row shows: Remove takes away the entry that was selected, or nothing
    // when the list no longer holds it.
    QVariant tableView_itemForRow(platform::TableView *tableView, qsizetype row) override;
    void tableViewSelectionDidChange(QObject *notification);

    void WKRejectButtonMouseEnteredHandle(const platform::Notification &notification);
    void WKRejectButtonMouseExitedHandle(const platform::Notification &notification);
    void WKRejectButtonMouseDownHandle(const platform::Notification &notification);

public Q_SLOTS:
    void AddFileFormatAction(QObject *sender);
    void SubFileFormatAction(QObject *sender);
    void AddFilLocationAction(QObject *sender);
    void SubFilLocationAction(QObject *sender);
    void AddValueAction(QObject *sender);

public:
    QWidget *theScrollView = nullptr;
    platform::TableView *theFileFormatTableView = nullptr;
    platform::TableView *theFileLocationTableView = nullptr;
    platform::NotificationCenter *nc = nullptr;
    QWidget *addValueWindow = nullptr;
    WKLeftTipButton *addFileFormatBtn = nullptr;
    WKLeftTipButton *subFileFormatBtn = nullptr;
    WKLeftTipButton *addLocationBtn = nullptr;
    WKLeftTipButton *subLocationBtn = nullptr;
    QLineEdit *valuelab = nullptr;
    std::shared_ptr<platform::OpenPanel> openHomePanel;

private:
    // Appends an entry to one list, then reloads and stores it.
    void appendEntry(QStringList &list, QList<quint64> &keys, StoredProtectionList &state,
        const QString &entry, platform::TableView *table, const QString &key);
    // Removes the selected row's entry of one list, then stores and reloads it; with no entry
    // removed, a value stored in another form is not written over.
    void removeSelectedEntry(QStringList &list, QList<quint64> &keys, StoredProtectionList &state,
        platform::TableView *table, const QString &key);
    // The list is about to be stored as shown: its state becomes that of a list of texts; the
    // form it was stored in before, when another.
    static QString storedAsShown(StoredProtectionList &state);
    void storeList(const QStringList &list, const QString &key, const QString &replacedForm);

    mutable std::mutex listsLock;
    QStringList fileFormatDataArray; // guarded by listsLock
    QStringList locationDataArray; // guarded by listsLock
    // How each list was stored when it was read (guarded by listsLock).
    StoredProtectionList m_fileFormatStored;
    StoredProtectionList m_locationStored;
    // One key for each entry, which no other entry ever gets (equal entries are still two).
    QList<quint64> m_fileFormatKeys;
    QList<quint64> m_locationKeys;
    quint64 m_nextKey = 1;
};
