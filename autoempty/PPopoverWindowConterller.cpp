#include "autoempty/PPopoverWindowConterller.h"

#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

#include <optional>

#include "app/AppDelegate.h"
#include "app/WKLeftTipButton.h"
#include "platform/Application.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/OpenPanel.h"
#include "platform/Window.h"

namespace {
const QString fileFormatKey = QStringLiteral("FileFormatData");
const QString fileLocationKey = QStringLiteral("FileLocationData");

// The list stored under a key; nullopt when the key holds no value. A value that is not a list
// of texts is logged, and left as it is in the settings.
std::optional<StoredProtectionList> storedList(const QString &key)
{
    std::optional<StoredProtectionList> list
        = readStoredProtectionList(platform::Defaults::standard().objectForKey(key));
    if (list && !list->otherForm.isEmpty()) {
        platform::log(list->readable
                ? QStringLiteral("The protection list %1 is stored as %2: read as the list of "
                                 "that one entry")
                      .arg(key, list->otherForm)
                : QStringLiteral("The protection list %1 is stored as %2 and cannot be read: "
                                 "every item of the Trash is held back until it is set again")
                      .arg(key, list->otherForm));
    }
    return list;
}
} // namespace

PPopoverWindowConterller::PPopoverWindowConterller()
    : platform::ViewController(QStringLiteral("PopWindowController"))
{
    nc = &platform::NotificationCenter::defaultCenter();
    nc->addObserver(this, QStringLiteral("WKLeftButtonMouseDown"),
        [this](const platform::Notification &n) { WKLeftButtonMouseDownHandle(n); });
}

PPopoverWindowConterller::~PPopoverWindowConterller()
{
    // The program keeps its controller for the whole run; tests make several in turn.
    if (nc)
        nc->removeObserver(this);
}

void PPopoverWindowConterller::connectOutlets(const platform::InterfaceFile &file)
{
    // The main interface file creates this controller; only its own file holds its outlets.
    if (file.name() != nibName())
        return;
    theScrollView = file.outlet<QWidget>(QStringLiteral("theScrollView"));
    theFileFormatTableView
        = file.outlet<platform::TableView>(QStringLiteral("theFileFormatTableView"));
    theFileLocationTableView
        = file.outlet<platform::TableView>(QStringLiteral("theFileLocationTableView"));
    addValueWindow = file.outlet<QWidget>(QStringLiteral("addValueWindow"));
    addFileFormatBtn = file.outlet<WKLeftTipButton>(QStringLiteral("addFileFormatBtn"));
    subFileFormatBtn = file.outlet<WKLeftTipButton>(QStringLiteral("subFileFormatBtn"));
    addLocationBtn = file.outlet<WKLeftTipButton>(QStringLiteral("addLocationBtn"));
    subLocationBtn = file.outlet<WKLeftTipButton>(QStringLiteral("subLocationBtn"));
    valuelab = file.outlet<QLineEdit>(QStringLiteral("valuelab"));

    // The small window for a new extension is laid out inside the file; it is a window of its own.
    if (addValueWindow) {
        if (QWidget *parent = addValueWindow->parentWidget(); parent && parent->layout())
            parent->layout()->removeWidget(addValueWindow);
        addValueWindow->setWindowFlags(Qt::Window);
        addValueWindow->hide();
    }
    // Return in the text field is the OK button, as in any small entry window.
    if (valuelab)
        connect(valuelab, &QLineEdit::returnPressed, this, [this] { AddValueAction(nullptr); });
    for (platform::TableView *table : { theFileFormatTableView, theFileLocationTableView }) {
        if (table)
            table->setDataSource(this);
    }
}

void PPopoverWindowConterller::awakeFromNib()
{
    viewDidLoad();
}

void PPopoverWindowConterller::viewDidLoad()
{
    for (platform::TableView *table : { theFileFormatTableView, theFileLocationTableView }) {
        if (table)
            table->setHeaderViewHidden(true);
    }
    const std::optional<StoredProtectionList> formats = storedList(fileFormatKey);
    const std::optional<StoredProtectionList> locations = storedList(fileLocationKey);
    {
        std::lock_guard lock(listsLock);
        auto newKeys = [this](qsizetype count) {
            QList<quint64> keys;
            for (qsizetype i = 0; i < count; ++i)
                keys.append(m_nextKey++);
            return keys;
        };
        if (formats) {
            fileFormatDataArray = formats->entries;
            m_fileFormatKeys = newKeys(formats->entries.size());
            m_fileFormatStored = *formats;
        }
        if (locations) {
            locationDataArray = locations->entries;
            m_locationKeys = newKeys(locations->entries.size());
            m_locationStored = *locations;
        }
    }
    for (platform::TableView *table : { theFileFormatTableView, theFileLocationTableView }) {
        if (table)
            table->reloadData();
    }
}

void PPopoverWindowConterller::setTableViewColor()
{
    if (!theScrollView)
        return;
    QPalette palette = theScrollView->palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    theScrollView->setPalette(palette);
}

QStringList PPopoverWindowConterller::getFileFormatDataArray() const
{
    std::lock_guard lock(listsLock);
    return fileFormatDataArray;
}

QStringList PPopoverWindowConterller::getLocationDataArray() const
{
    std::lock_guard lock(listsLock);
    return locationDataArray;
}

ProtectionLists PPopoverWindowConterller::protectionLists() const
{
    std::lock_guard lock(listsLock);
    ProtectionLists lists { fileFormatDataArray, locationDataArray, {} };
    if (!m_fileFormatStored.readable)
        lists.unreadable.append(fileFormatKey);
    if (!m_locationStored.readable)
        lists.unreadable.append(fileLocationKey);
    return lists;
}

void PPopoverWindowConterller::WKLeftButtonMouseDownHandle(
    const platform::Notification &notification)
{
    QObject *button = notification.object;
    if (!button)
        return;
    if (button == addFileFormatBtn)
        AddFileFormatAction(nullptr);
    else if (button == subFileFormatBtn)
        SubFileFormatAction(nullptr);
    else if (button == addLocationBtn)
        AddFilLocationAction(nullptr);
    else if (button == subLocationBtn)
        SubFilLocationAction(nullptr);
}

void PPopoverWindowConterller::AddFileFormatAction(QObject *sender)
{
    Q_UNUSED(sender);
    platform::Application::shared().activateIgnoringOtherApps(true);
    platform::makeKeyAndOrderFront(addValueWindow);
    platform::center(addValueWindow);
    if (addValueWindow)
        addValueWindow->setWindowTitle(QStringLiteral("Add Protection File Format"));
    if (valuelab) {
        valuelab->clear();
        // The typing goes into the field, also when the window opens a second time.
        valuelab->setFocus(Qt::OtherFocusReason);
    }
}

void PPopoverWindowConterller::AddValueAction(QObject *sender)
{
    Q_UNUSED(sender);
    // The text goes in exactly as typed: an empty entry or one already there is an entry too.
    appendEntry(fileFormatDataArray, m_fileFormatKeys, m_fileFormatStored,
        valuelab ? valuelab->text() : QString(), theFileFormatTableView, fileFormatKey);
    platform::orderOut(addValueWindow);
}

void PPopoverWindowConterller::AddFilLocationAction(QObject *sender)
{
    Q_UNUSED(sender);
    openHomePanel = platform::OpenPanel::openPanel();
    openHomePanel->canChooseFiles = false;
    openHomePanel->canChooseDirectories = true;
    openHomePanel->allowsMultipleSelection = false;
    openHomePanel->message = QString();
    openHomePanel->directory
        = platform::rootedPath(QStringLiteral("/Users/%1").arg(platform::loginName()));
    AppDelegate *app = AppDelegate::GetAppControllor();
    platform::OpenPanel *panel = openHomePanel.get();
    openHomePanel->beginSheetModalForWindow(
        app ? app->GetDeleteProtectWindow() : nullptr, [this, panel](int returnCode) {
            openPanelDidEnd5_returnCode5_contextInfo5(panel, returnCode, nullptr);
        });
}

void PPopoverWindowConterller::openPanelDidEnd5_returnCode5_contextInfo5(
    platform::OpenPanel *panel, qint32 returnCode, void *contextInfo)
{
    Q_UNUSED(contextInfo);
    if (returnCode != platform::OpenPanel::OKButton || !panel)
        return;
    const QString chosenPath = panel->path();
    // The log line this choice has always written; kept as it is.
    platform::log(QStringLiteral("path====%1").arg(chosenPath));
    appendEntry(locationDataArray, m_locationKeys, m_locationStored, chosenPath,
        theFileLocationTableView, fileLocationKey);
}

void PPopoverWindowConterller::SubFileFormatAction(QObject *sender)
{
    Q_UNUSED(sender);
    removeSelectedEntry(fileFormatDataArray, m_fileFormatKeys, m_fileFormatStored,
        theFileFormatTableView, fileFormatKey);
}

void PPopoverWindowConterller::SubFilLocationAction(QObject *sender)
{
    Q_UNUSED(sender);
    removeSelectedEntry(locationDataArray, m_locationKeys, m_locationStored,
        theFileLocationTableView, fileLocationKey);
}

void PPopoverWindowConterller::appendEntry(QStringList &list, QList<quint64> &keys,
    StoredProtectionList &state, const QString &entry, platform::TableView *table,
    const QString &key)
{
    QStringList stored;
    QString replaced;
    {
        std::lock_guard lock(listsLock);
        list.append(entry);
        keys.append(m_nextKey++);
        stored = list;
        replaced = storedAsShown(state);
    }
    if (table)
        table->reloadData();
    storeList(stored, key, replaced);
}

void PPopoverWindowConterller::removeSelectedEntry(QStringList &list, QList<quint64> &keys,
    StoredProtectionList &state, platform::TableView *table, const QString &key)
{
    // The entry the selected row showed when it was selected, wherever it stands now.
    const QVariant selected = table ? table->selectedItem() : QVariant();
    QStringList stored;
    QString replaced;
    bool store = true;
    {
        std::lock_guard lock(listsLock);
        const qsizetype row = selected.isValid() ? keys.indexOf(selected.toULongLong()) : -1;
        if (row >= 0 && row < list.size()) {
            list.removeAt(row);
            keys.removeAt(row);
            replaced = storedAsShown(state);
        } else {
            // Nothing removed: a value stored in another form stays as it is.
            store = state.otherForm.isEmpty();
        }
        stored = list;
    }
    if (store)
        storeList(stored, key, replaced);
    if (table)
        table->reloadData();
}

QString PPopoverWindowConterller::storedAsShown(StoredProtectionList &state)
{
    const QString was = state.otherForm;
    state = StoredProtectionList();
    return was;
}

void PPopoverWindowConterller::storeList(
    const QStringList &list, const QString &key, const QString &replacedForm)
{
    // The user changed the list: it is stored as shown, whatever form it had.
    if (!replacedForm.isEmpty())
        platform::log(QStringLiteral("The protection list %1, stored as %2, is stored as the "
                                     "list shown")
                          .arg(key, replacedForm));
    platform::Defaults &defaults = platform::Defaults::standard();
    defaults.setObject(list, key);
    defaults.synchronize();
}

void PPopoverWindowConterller::reloadTableviewData()
{ }

qsizetype PPopoverWindowConterller::numberOfRowsInTableView(platform::TableView *tableView)
{
    std::lock_guard lock(listsLock);
    if (tableView && tableView == theFileFormatTableView)
        return fileFormatDataArray.size();
    if (tableView && tableView == theFileLocationTableView)
        return locationDataArray.size();
    return 0;
}

QVariant PPopoverWindowConterller::tableView_objectValueForTableColumn_row(
    platform::TableView *tableView, const QString &column, qsizetype row)
{
    if (row < 0)
        return QVariant();
    std::lock_guard lock(listsLock);
    const QStringList *list = nullptr;
    if (tableView && tableView == theFileFormatTableView)
        list = &fileFormatDataArray;
    else if (tableView && tableView == theFileLocationTableView)
        list = &locationDataArray;
    if (column != QLatin1String("Name") || !list || row >= list->size())
        return QString(QLatin1String(""));
    return list->at(row);
}

std::shared_ptr<platform::TableCellView> PPopoverWindowConterller::tableView_viewForTableColumn_row(
    platform::TableView *tableView, const QString &column, qsizetype row)
{
    auto cell = std::make_shared<platform::TableCellView>();
    cell->identifier = column;
    const QVariant value = tableView_objectValueForTableColumn_row(tableView, column, row);
    if (value.isValid())
        cell->text = value.toString();
    return cell;
}

QVariant PPopoverWindowConterller::tableView_itemForRow(
    platform::TableView *tableView, qsizetype row)
{
    std::lock_guard lock(listsLock);
    const QList<quint64> *keys = tableView == theFileFormatTableView ? &m_fileFormatKeys
        : tableView == theFileLocationTableView                      ? &m_locationKeys
                                                                     : nullptr;
    if (!tableView || !keys || row < 0 || row >= keys->size())
        return {};
    return QVariant::fromValue(keys->at(row));
}

void PPopoverWindowConterller::tableViewSelectionDidChange(QObject *notification)
{
    Q_UNUSED(notification);
}

void PPopoverWindowConterller::WKRejectButtonMouseEnteredHandle(
    const platform::Notification &notification)
{
    Q_UNUSED(notification);
}

void PPopoverWindowConterller::WKRejectButtonMouseExitedHandle(
    const platform::Notification &notification)
{
    Q_UNUSED(notification);
}

void PPopoverWindowConterller::WKRejectButtonMouseDownHandle(
    const platform::Notification &notification)
{
    Q_UNUSED(notification);
}
