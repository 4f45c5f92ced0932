#pragma once

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/ImageBrowserView.h"
#include "platform/InterfaceLoader.h"
#include "platform/Popover.h"
#include "platform/TableView.h"
#include "platform/UserNotifications.h"
#include "platform/Window.h"

class QAbstractButton;
class QLabel;
class QListView;
class QMenu;
class QWidget;

// What the application object holds of the features, declared here and defined in their folders:
// this header includes none of them, and each field of a feature's type is held through a pointer.
class JXFileNode;
class JXLeftButton;
class IKImageItem;
class PPopoverviewConterller;
class PPopoverWindowConterller;
class PutBackList;
class QDTrashController;
class QDTrashFileNode;
using QDTrashFileNodeList = std::vector<std::shared_ptr<QDTrashFileNode>>;
class QDViewController;
struct ProtectionLists;
class ProtectionJudge;
class CookieTableController;
class CookieWorkQueue;
struct CookieReadFinding;
enum class CookieSource;
struct CookieStore;
class WKCookFileNode;
using WKCookFileNodeList = std::vector<std::shared_ptr<WKCookFileNode>>;
class WKCustomeWindow;
class WKFileInfoPopViewController;
class WKLeftTipButton;
class WKUpdateController;

namespace platform {
class ImageView;
class NotificationCenter;
class OpenPanel;
class StatusItem;
class ProgressIndicator;
class TableView;
struct Notification;
} // namespace platform

// What a trash scan hands to the main thread: its records in scan order and the home Trash's total.
struct TrashScanResult
{
    QDTrashFileNodeList records;
    quint64 totalSize = 0;
};

// The application object of Dovrel: it owns the windows, both repeating timers and the lists of
// every feature. Its operations are defined in the folder of their feature; this header declares
// them all. Fields keep the names the program has always used, outlets included.
class AppDelegate : public platform::InterfaceObject,
                    public platform::ApplicationDelegate,
                    public platform::TableViewDataSource,
                    public platform::TableViewDelegate,
                    public platform::PopoverDelegate,
                    public platform::WindowDelegate,
                    public platform::ImageBrowserDataSource,
                    public platform::ImageBrowserDelegate,
                    public platform::UserNotificationCenterDelegate
{
    Q_OBJECT
public:
    using JXFileNodeList = std::vector<std::shared_ptr<JXFileNode>>;

    AppDelegate(); // init
    ~AppDelegate() override;

    static AppDelegate *GetAppControllor();

    // ---- start-up and the application object
    void getSystemVersionMajor_minor_bugFix(qint32 *major, qint32 *minor, qint32 *bugFix);
    void connectOutlets(const platform::InterfaceFile &file) override;
    void awakeFromNib() override;
    void applicationDidFinishLaunching(QObject *notification) override;
    // A second start of Dovrel brings this one's main window forward.
    bool applicationShouldHandleReopen_hasVisibleWindows(QObject *application, bool flag) override;
    QWidget *window() const { return m_window; }
    void setWindow(QWidget *window) { m_window = window; }

    // ---- settings
    void readConfigfileInfo();

    // ---- status item and windows
    void initStateBannerView();
    void popoverWillShow(platform::Popover *popover) override;
    void popoverDidShow(platform::Popover *popover) override;
    void popoverWillClose(platform::Popover *popover) override;
    void popoverDidClose(platform::Popover *popover) override;
    QWidget *detachableWindowForPopover(platform::Popover *popover) override;
    bool windowShouldClose(QWidget *window) override;
    void tableView_willDisplayCell_forTableColumn_row(platform::TableView *tableView,
        platform::TableCellView &cell, const QString &column, qsizetype row) override;
    void openPanelDidEnd_returnCode_contextInfo(
        platform::OpenPanel *panel, int returnCode, void *contextInfo);

    // ---- start at login
    void addAppAsLoginItem();
    void deleteAppFromLoginItem();

    // ---- size text and hex reading
    char *getHexString_offset_longth_theChar(FILE *file, qint64 offset, qint32 n, char *buffer);
    static char *size_to_unit_out_buffer(quint64 size, char *buffer);

    // ---- trash places and folder size
    quint64 getTrashFileSize();
    quint64 fastFolderSizeAtFilePath(const QString &path);

    // ---- trash item record
    QString getFilePermissionwithPath(const QString &path);

    // ---- put-back records
    void ScanUserTrashDSStoreFilePath();
    QString getOrigFilePath(const QString &name);
    // The same lookup, telling also whether the list it was made in was read from a whole record
    // file (or there is none): an item without a location may then be taken as one without a
    // record.
    QString getOrigFilePath(const QString &name, bool *recordsWhole);

    // ---- trash scan
    void ScanUserTrashFile();
    TrashScanResult ScanUserTrashItems();
    void ScanUserTrashFileThreaderToMainThread(TrashScanResult result);

    // ---- privileged start of the remover
    // Starts Tarvok as administrator on exactly these trash entries (direct entries of the home
    // Trash or of a volume's ".Trashes/501" or ".Trashes/502" that are still there; Tarvok refuses
    // anything else). Starts nothing for an empty list, or while "com.Vantrel.Melquist" runs. A
    // start that fails (no authorization, no remover) is told in an alert.
    void RunAdmintoRemoveTrashFile(const QStringList &paths);

    // ---- trash item actions
    void EraseFileDirectoryPath(const QString &folderPath);

    // ---- secure erase of chosen and dropped files
    void application_openFiles(QObject *application, const QStringList &files) override;
    void EraseFileThreader(const QStringList &paths); // the chosen URLs' paths
    void DragEraseFileThreader(const QStringList &paths);

    // ---- desktop records, category lists and extension tables
    void SortAllDataArray();
    std::shared_ptr<JXFileNodeList> getDesktopAllArray() const { return currentDesktopAllArray; }
    std::shared_ptr<JXFileNodeList> getDesktopPicArray() const { return currentDesktopPicArray; }
    std::shared_ptr<JXFileNodeList> getDesktopDocArray() const { return currentDesktopDocArray; }
    std::shared_ptr<JXFileNodeList> getDesktopArchArray() const { return currentDesktopArchArray; }
    std::shared_ptr<JXFileNodeList> getDesktopVideoArray() const { return currentDesktopVidArray; }
    std::shared_ptr<JXFileNodeList> getDesktopFolderArray() const
    {
        return currentDesktopFoldArray;
    }
    std::shared_ptr<JXFileNodeList> getDesktopOtherArray() const
    {
        return currentDesktopotherArray;
    }
    std::shared_ptr<JXFileNodeList> showDesktopArray() const;
    void addShawDesktopByPath(const QString &path);
    static qint32 GetImageType(const char *extension);
    static qint32 GetViedoType(const char *extension);
    static qint32 GetAudioType(const char *extension);
    static qint32 GetDocumentType(const char *extension);
    static qint32 GetArchiveType(const char *extension);

    // ---- storage folder and its scans
    void freshCurrentDeskTop();
    void ScanDeskTopFileAndFolder();
    void openPanelDidEnd5_returnCode5_contextInfo5(
        platform::OpenPanel *panel, qint32 returnCode, void *contextInfo);
    void openPanelDidEnd3_returnCode3_contextInfo3(
        platform::OpenPanel *panel, qint32 returnCode, void *contextInfo);

    // ---- image browser and the file-info popover
    void selectAllDesktop();
    void selectPictures();
    void selectDocuments();
    void selectArchives();
    void selectFolders();
    void selectOthers();
    void ScanSubFileAndFolder(const QString &folderPath);
    void addShawSubFolderByPath(const QString &path);
    void refreshBroswerView();
    quint64 numberOfItemsInImageBrowser(platform::ImageBrowserView *browser) override;
    std::shared_ptr<platform::ImageBrowserItem> imageBrowser_itemAtIndex(
        platform::ImageBrowserView *browser, quint64 index) override;
    void imageBrowser_cellWasDoubleClickedAtIndex(
        platform::ImageBrowserView *browser, quint64 index) override;
    void initFileInfoPoper_WithView_withNode(
        const QRect &rect, QWidget *view, const std::shared_ptr<JXFileNode> &node);

    // ---- trash list view
    qsizetype numberOfRowsInTableView(platform::TableView *tableView) override;
    std::shared_ptr<platform::TableCellView> tableView_viewForTableColumn_row(
        platform::TableView *tableView, const QString &column, qsizetype row) override;
    // The record a row of the trash table or the confirm table shows.
    QVariant tableView_itemForRow(platform::TableView *tableView, qsizetype row) override;

    // ---- cookie record and list
    void ScanFinishOnMainThread();

    // ---- cookie sources and file-kind detection
    void ScanSafariCookieFile();
    void ScanChromeCookieFile();
    void ScanFireFoxCookieFile();
    void openPanelDidEnd1_returnCode1_contextInfo1(
        platform::OpenPanel *panel, int returnCode, void *contextInfo);
    // The cookie branch of WKLeftTipButtonMouseDownHandle: true when button is a cookie button.
    bool CookieButtonMouseDownHandle(QObject *button);
    // The connect window's panel granted access to a folder (its bookmark): when a browser button
    // asked for that window, the bookmark is kept under NorvaneData for the browser buttons.
    void CookieAccessGranted(const QByteArray &bookmark);
    void CheckFilePathISCookie(const QString &path);
    void ScanFireFoxDataBaseCookieFilePathhand(const std::optional<QString> &path);
    void ScanDataBaseCookieFilePathhand(const QString &path);
    void ScanCookBinaryFilePathhand(const QString &path);

    // ---- Safari binary cookie reader
    void ReadCookBinaryFileWithPath(const QString &path);
    char *AnalyseCookBinaryDataFile_offset_length_data(
        FILE *file, quint64 offset, qint32 length, char *data);
    quint64 AnalyseCookBinaryNumberDataFile_offset_length(
        FILE *file, quint64 offset, qint32 length);
    QString GetStringFormChar(const char *text);
    qint32 Char2Unicode_uncode_count(const char *text, quint32 *units, qint32 count);
    quint64 GetNomEndianLengthwithHandle_withOfffset_withLongth(
        FILE *file, quint64 offset, qint32 length);
    quint64 readBigEndian_point_size(const unsigned char *bytes, qint32 start, qint32 count);
    char *readData_buffer_offset_longth(FILE *file, char *buffer, quint64 offset, qint32 length);
    void PutPageSizeIntoArrayWithPageSize_withCurrnetOffset_withFileHandle(
        quint32 pageCount, quint64 *position, FILE *file);
    quint32 GetLitteEndianLengthwithHandle_withOffset_withLongth(
        FILE *file, quint64 offset, qint32 length);
    void convertLitteToBigStringWithStr_targetStr_withlongth(
        const char *hex, QByteArray &target, qint32 length);
    quint32 DemaNumberFormHexChar_longth(const char *hex, qint32 length);

    // ---- Chrome and Firefox cookie database readers
    void commitDB(const QString &path);
    void ReadFirefoxCookDatabaseFileWithPath(const std::optional<QString> &path);
    void ReadCookDatabaseFileWithPath(const QString &path);
    QString GetNSStringDate(const std::optional<std::u32string> &text);
    std::optional<std::u32string> GetDateTime_fileType(qint64 seconds, char fileType);

    // ---- cookie export and clearing
    void ActRemoveCookieDataThreader(const CookieStore &store);
    void RemoveFinishOnMainThread(bool cleared, const CookieStore &store);
    void ActExportCookieDataThreader(const QString &folder, const WKCookFileNodeList &records);
    // With the reason of a failed write: an alert says why, and no folder is opened.
    void ExportFinishOnMainThread(const std::optional<QString> &failure = std::nullopt);
    // ---- forced emptying (one run at a time; the worker's own fields are below)
    void ForceEmptyTrashFileThreader(QObject *object);
    // The administrator alert; on OK the remover is started for the survivors of the pass.
    void ShowForceEmptyAlertToMainThread(const QStringList &survivors);
    // Claims the one emptying run and detaches its worker, which walks these protection lists;
    // false (and a log line) while one runs or when the system gives no thread for it (the claim
    // is then given back). A run that records the emptying (the automatic emptying's) writes
    // LastCleanDate (when it began) and LastsCleanTrashData (what its home pass removed) once it
    // has ended, and only when its home pass ran.
    bool startForcedEmptying(const ProtectionLists &lists, bool recordsEmptying = false);
    bool isForcedEmptyingRunning() const { return forcedEmptyingRuns.load(); }
    // How many removal workers of the trash rows and the confirm window run (main thread only).
    int recordRemovalsRunning() const { return m_recordRemovalsRunning; }

    // ---- automatic emptying
    void removeAllTrashFile();
    void StartShowNotify();
    void userNotificationCenter_didDeliverNotification(platform::UserNotificationCenter *center,
        const platform::UserNotification &notification) override;
    void userNotificationCenter_didActivateNotification(platform::UserNotificationCenter *center,
        const platform::UserNotification &notification) override;
    bool userNotificationCenter_shouldPresentNotification(platform::UserNotificationCenter *center,
        const platform::UserNotification &notification) override;

    // ---- protection lists, protection test and confirm window
    // Both protection lists as they are now, taken together under their lock; none without the
    // protection controller.
    ProtectionLists currentProtectionLists() const;
    QWidget *GetDeleteProtectWindow();
    bool CheckFileBeProtectWithPath(const QString &path);
    void CheckIfNeedDeleteConfirm();
    void NeeDeleteConfirmWarning(QObject *object);

public Q_SLOTS:
    void QuiteAppAction(QObject *sender);
    void HideAppIConDockAction(QObject *sender);
    void clickConnectHomeAction(QObject *sender);
    void ClickShowPereferenceWindow(QObject *sender);
    void ClickStateBanner(QObject *sender);
    void ClickHelp(QObject *sender);
    void ActAboutAction(QObject *sender);
    // The menu's way to the main window, which a desktop with a tray does not show at launch.
    void showMainWindow(QObject *sender);
    // The connect window's Cancel: the window goes without a folder chosen.
    void closeConnectWindow(QObject *sender);
    void CheckforUpdateAction(QObject *sender);
    void ClickPelloryOnLogin(QObject *sender);
    void BMakeModeTimer_hander(QObject *timer);
    void CleanUpTimer_hander(QObject *timer);
    void CheckTrashSourceAction(QObject *sender);
    void ScanUserTrashFileThreader(QObject *object);
    void doubleclickAction(QObject *sender);
    void clickBackViewAction(QObject *sender);
    void OpenMenuAction(QObject *sender);
    void ShowinFinderAction(QObject *sender);
    void DeleteTrashItemAction(QObject *sender);
    void SafeDeleteItemAction(QObject *sender);
    void PutBackAction(QObject *sender);
    void StartSafeDeleteFileAction(QObject *sender);
    void ActClickSafariAction(QObject *sender);
    void ActClickChromeAction(QObject *sender);
    void ActClickFireFoxAction(QObject *sender);
    void ActClickOpenCookiesAction(QObject *sender);
    void ActClickNewCookiesAction(QObject *sender);
    void ActExportCookieData(QObject *sender);
    void ActRemoveCookieData(QObject *sender);
    void RemoveTheCookieFileNode(QObject *sender);
    void StrongEmptyTrash(QObject *sender);
    void ShowSenvik(QObject *sender);
    void ShowDeleteProtectWindow(QObject *sender);
    void SelectProtectItems(QObject *sender);
    void DeleteProtectItem(QObject *sender);
    void PutBackProtectItem(QObject *sender);

    void StartScanDesktopThreader(QObject *object);
    void ClickAutoTidyDesktop(QObject *sender);
    void ChangeStorePathAction(QObject *sender);
    // The storage location's panel as a sheet on the preferences window, with `message` (why a
    // location must be chosen again, or nothing); its end is ChangeStorePathAction's.
    void openStorageLocationPanel(const QString &message);
    void ClickTidyAction(QObject *sender);
    void ClickBackAction(QObject *sender);

public:
    // ---- notification handlers of the custom buttons (their features come later)
    void WKLeftTipButtonMouseDownHandle(const platform::Notification &notification);
    void JXLeftButtonMouseDownDownHandle(const platform::Notification &notification);

    // Read and written whole under a lock: the tidy's worker reads it.
    QString StorelocationPath() const;
    void setStorelocationPath(const QString &path);
    bool binaryCookie() const { return m_binaryCookie; }
    void setBinaryCookie(bool value) { m_binaryCookie = value; }
    QString currentScanFilePath() const { return m_currentScanFilePath; }
    void setCurrentScanFilePath(const QString &path) { m_currentScanFilePath = path; }

    // ---------------------------------------------------------------- shell and windows
    platform::NotificationCenter *nc = nullptr;
    QMenu *baMenu = nullptr;
    std::unique_ptr<platform::StatusItem> _statusItem;
    QPointer<platform::Popover> thePopover;
    PPopoverviewConterller *thePopViewController = nullptr;
    PPopoverWindowConterller *protectViewController = nullptr;
    WKUpdateController *updateController = nullptr;
    QWidget *aboutWindow = nullptr;
    QWidget *perfereceWindow = nullptr;
    QWidget *senvikWindow = nullptr;
    QWidget *deleteProtectWindow = nullptr;
    WKCustomeWindow *guideWindow = nullptr;
    WKLeftTipButton *gotitbutton = nullptr;
    WKCustomeWindow *fulldiskWindow = nullptr;
    WKLeftTipButton *diskOkbutton = nullptr;
    QWidget *connectWindow = nullptr;
    QWidget *connectView = nullptr;
    QWidget *startTidyView = nullptr;
    WKLeftTipButton *connectBtn = nullptr;
    std::shared_ptr<platform::OpenPanel> openHomePanel;
    platform::ImageView *leftView = nullptr;
    platform::ImageView *connectImageView = nullptr;
    platform::ImageView *connectWhiteImageView = nullptr;
    platform::ImageView *startTidyImageView = nullptr;
    platform::ImageView *tidyImageView = nullptr;
    QAbstractButton *autoLunchBtn = nullptr;
    QAbstractButton *autoCleanupSelectBtn = nullptr;
    std::unique_ptr<QTimer> autoTidyTimer;
    std::unique_ptr<QTimer> senvikTimer;
    bool isDarkMode = false;
    qint32 macOsVer = 0;

    // ---------------------------------------------------------------- trash manager
    // The put-back list, guarded by TrashOrigPathLock: the reader builds a new list without the
    // lock and swaps it in under it; a lookup holds it while it searches.
    std::unique_ptr<PutBackList> TrashOrigPathArray;
    std::mutex TrashOrigPathLock;
    std::shared_ptr<QDTrashFileNodeList> trashItemsArray;
    std::shared_ptr<QDTrashFileNodeList> lastItemsArray;
    quint64 trashFileSize = 0;
    QWidget *theTrashInfoWindow = nullptr;
    platform::TableView *theTableView = nullptr;
    QDViewController *ViewArrayController = nullptr;
    QDTrashController *trashController = nullptr; // made by the interface file; nothing uses it
    platform::ImageView *thegroundImageView = nullptr;
    QAbstractButton *backBtn = nullptr;
    QLabel *trashStoragelab = nullptr;
    platform::ProgressIndicator *theIndProcesser = nullptr;
    // The worker of the last panel request; each worker clears it at its end while it is its own.
    std::shared_ptr<platform::Thread> eraseThreader;
    std::shared_ptr<platform::OpenPanel> openDeleteFilePanel;
    QStringList protectItemArray;
    std::shared_ptr<QDTrashFileNodeList> protectTabArray;
    QDViewController *protectTabController = nullptr;
    platform::TableView *protectTableView = nullptr;
    QWidget *theConfirmWindow = nullptr;
    // The confirm window's line that says why items were held back that no entry matched; hidden
    // when none were.
    QLabel *protectReasonlab = nullptr;
    platform::ImageView *protectGroundView = nullptr;
    QAbstractButton *selectAllProtectBtn = nullptr;
    // The emptying run: set while its worker runs; the worker alone reads its copy of the
    // protection lists (set when the run is claimed) and fills protectItemArray and
    // protectTabArray.
    std::atomic<bool> forcedEmptyingRuns { false };
    int m_recordRemovalsRunning = 0; // main thread only
    std::unique_ptr<ProtectionLists> emptyingProtectionLists;
    bool emptyingRecordsItself = false; // set with the lists, read by the worker
    // The run's protection test over those lists, made by its first question and dropped at the
    // run's confirm step.
    std::unique_ptr<ProtectionJudge> emptyingProtectionJudge;
    // Why the run held back items that no entry matched (the confirm window's line); written by
    // the worker with protectItemArray, and handed over with the confirm rows.
    QString protectHoldReason;
    QString protectTabHoldReason; // the line of the rows shown

    // ---------------------------------------------------------------- desktop tidy
    std::shared_ptr<JXFileNodeList> currentDesktopAllArray;
    std::shared_ptr<JXFileNodeList> currentDesktopPicArray;
    std::shared_ptr<JXFileNodeList> currentDesktopDocArray;
    std::shared_ptr<JXFileNodeList> currentDesktopArchArray;
    std::shared_ptr<JXFileNodeList> currentDesktopVidArray;
    std::shared_ptr<JXFileNodeList> currentDesktopFoldArray;
    std::shared_ptr<JXFileNodeList> currentDesktopotherArray;
    std::shared_ptr<std::vector<std::shared_ptr<IKImageItem>>> browseArray;
    std::shared_ptr<std::vector<std::vector<std::shared_ptr<IKImageItem>>>> parentArray;
    platform::ImageBrowserView *theBroswerView = nullptr;
    JXLeftButton *currentDesktopBtn = nullptr;
    JXLeftButton *pictureBtn = nullptr;
    JXLeftButton *documentBtn = nullptr;
    JXLeftButton *archiveBtn = nullptr;
    JXLeftButton *folerBtn = nullptr;
    JXLeftButton *otherBtn = nullptr;
    std::unique_ptr<platform::Popover> theFileInfoPopver;
    WKFileInfoPopViewController *fileInfoViewController = nullptr;
    QLabel *StorePathlab = nullptr;
    WKLeftTipButton *tidybutton = nullptr;

    // ---------------------------------------------------------------- cookie viewer
    std::shared_ptr<WKCookFileNodeList> cookArray;
    std::shared_ptr<WKCookFileNodeList> newCookieArray;
    std::unique_ptr<CookieStore> newCookieStore; // the store newCookieArray's records came from
    std::shared_ptr<QList<qint64>> pagesizeArray;
    CookieTableController *dataController = nullptr;
    platform::TableView *dataTableView = nullptr;
    // The one worker that every read, export and clearing runs on, one at a time, in turn.
    std::unique_ptr<CookieWorkQueue> cookieWorkQueue;
    QWidget *rightView = nullptr;
    QWidget *openView = nullptr;
    QWidget *theConentView = nullptr;
    platform::ImageView *opeImageView = nullptr;
    platform::ImageView *groudImageView = nullptr;
    platform::ImageView *tableHeadImageView = nullptr;
    WKLeftTipButton *openCookieBtn = nullptr;
    WKLeftTipButton *safariCookieBtn = nullptr;
    WKLeftTipButton *chromeCookieBtn = nullptr;
    WKLeftTipButton *firefoxCookieBtn = nullptr;
    WKLeftTipButton *newCookieBtn = nullptr;
    QString bookmarkFileURL; // the location the NorvaneData bookmark resolved to
    std::shared_ptr<platform::OpenPanel> openCookiePanel;
    bool bSafariCookie = false;
    bool bOpenCookie = false;
    bool bFireFoxCookie = false;
    bool bCookieAccessAsked = false; // a browser button showed the connect window
    platform::ProgressIndicator *theProgressor = nullptr;
    QLabel *cookieMessage = nullptr; // shown in the table's place when a read has nothing to show
    // What the last read found at currentScanFilePath, recorded by its reader, and the control
    // that asked for it, recorded by its job before the read: with binaryCookie, bFireFoxCookie
    // and currentScanFilePath they describe the same read.
    std::unique_ptr<CookieReadFinding> currentScanFinding;
    CookieSource currentScanSource {};

private:
    void hideDockIcon();
    // Where the desktop has no system tray the status item shows nowhere: the main window, with
    // the status menu in its menu bar, takes its place.
    void showMainWindowInPlaceOfStatusItem();
    std::shared_ptr<QDTrashFileNode> shownRecordAt(qsizetype row) const;
    // The record the row menu was opened on, while the shown list still holds it.
    std::shared_ptr<QDTrashFileNode> clickedRecord() const;
    bool isShownRecord(const std::shared_ptr<QDTrashFileNode> &record) const;
    void openFolderRecord(const std::shared_ptr<QDTrashFileNode> &record);
    void showList(std::shared_ptr<QDTrashFileNodeList> list);
    // The records an item action works on.
    QDTrashFileNodeList chosenTrashRecords() const;
    // Takes a record out of the root list and the shown list and redraws the table; the home
    // Trash's total shown loses homeTrashShare, what the record's item took of it.
    void dropTrashRecord(
        const std::shared_ptr<QDTrashFileNode> &record, quint64 homeTrashShare = 0);
    // What a record's item takes of the home Trash's total: its size when it lies in the home
    // Trash, else 0.
    quint64 homeTrashShareOf(const QDTrashFileNode &record);
    // Delete and Secure Erase: removes each chosen record's item (only the item its row showed) on
    // a worker, then drops the rows of those gone and offers the remover those that resisted.
    void removeChosenTrashRecords(
        const std::function<void(const std::shared_ptr<QDTrashFileNode> &)> &remove);
    // What a removal worker did with one record.
    struct RecordRemoval
    {
        std::shared_ptr<QDTrashFileNode> record;
        bool acted = false; // its entry still held the listed item, and the removal ran
        bool gone = false; // nothing of that item is left at its entry
        quint64 homeTrashShare = 0; // measured before the removal, when asked for
    };
    // Runs `remove` on a worker for each record whose entry still holds its listed item (a record
    // whose item is gone or was replaced is only logged), with the trash window's busy indicator,
    // and hands the outcome to `finished` on the main thread. False when no worker could start:
    // nothing was done.
    bool startRecordRemovals(QDTrashFileNodeList records, bool measureShares,
        std::function<void(const std::shared_ptr<QDTrashFileNode> &)> remove,
        std::function<void(const std::vector<RecordRemoval> &)> finished);
    // The administrator alert for items that resisted a removal; on OK the remover is started for
    // those still there.
    void offerAdministratorRemoval(const QDTrashFileNodeList &resisting);
    // An open trash window lists the Trash again, as it is now.
    void refreshOpenTrashWindow();
    // Tells that the home Trash was not emptied, and why the vetting refused it (" OK ").
    void showHomeTrashRefused(const QString &path, const QString &why);
    // Records an emptying that began at `began` and removed `removed` bytes of the home Trash,
    // and shows it in the settings panel.
    void recordEmptying(const QDateTime &began, quint64 removed);
    // The confirm table's rows become these.
    void showProtectRows(QDTrashFileNodeList rows);
    // The confirm table's cell in a column for a row: only the "Name" column has cells.
    std::shared_ptr<platform::TableCellView> confirmTableCell(const QString &column, qsizetype row);
    // Shows the last emptying in the settings panel: LastsCleanTrashData (when stored) and the UTC
    // day of LastCleanDate, "(2024-05-01)". Nothing when no LastCleanDate is stored.
    void showLastEmptying();
    // The cookie pane's spinner: shown and animated when a cookie job is asked for; hidden by the
    // job's main-thread end unless another job waits its turn.
    void showCookieProgress();
    void hideCookieProgress();
    // Shows the spinner and queues the job on the cookie worker; where the job cannot be queued
    // (no thread for the worker), the spinner goes again and nothing runs.
    void startCookieJob(std::function<void()> job);
    // The store of the last read: what binaryCookie, bFireFoxCookie, currentScanFilePath and
    // currentScanFinding describe.
    CookieStore lastReadCookieStore() const;
    // Shows the message in the cookie table's place, or the table when it is empty.
    void showCookieMessage(const QString &message);

    QWidget *m_window = nullptr;
    bool m_shownIsListing = false; // the shown list holds a folder listing
    bool m_lastIsListing = false; // the previous-level list holds a folder listing
    QString m_StorelocationPath;
    mutable std::mutex m_StorelocationLock;
    QString m_currentScanFilePath;
    bool m_binaryCookie = false;
};

// Registers Dovrel's own classes with the interface loader; main() calls it before the runner.
void registerDovrelInterfaceClasses();
