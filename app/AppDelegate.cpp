#include "app/AppDelegate.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QVBoxLayout>

#include "app/AppSettings.h"
#include "app/PPopoverviewConterller.h"
#include "app/ServerHost.h"
#include "app/WKCustomeWindow.h"
#include "app/WKLeftTipButton.h"
#include "app/WKUpdateController.h"
#include "autoempty/AutomaticEmptying.h"
#include "autoempty/PPopoverWindowConterller.h"
#include "autoempty/ProtectionTest.h"
#include "cookies/CookieStore.h"
#include "cookies/CookieTableController.h"
#include "cookies/CookieWorkQueue.h"
#include "desktop/WKFileInfoPopViewController.h"
#include "platform/Appearance.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/Gestalt.h"
#include "platform/ImageView.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressIndicator.h"
#include "platform/StatusItem.h"
#include "platform/TableView.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "trash/ProtectionLists.h"
#include "trash/PutBackList.h"
#include "trash/QDTrashController.h"
#include "trash/QDViewController.h"
#include "trash/TrashPlaces.h"

namespace {

AppDelegate *s_sharedAppDelegate = nullptr;

// Makes child a subview of parent, filling it; one already laid out there stays as it is.
void addSubview(QWidget *parent, QWidget *child)
{
    if (!parent || !child)
        return;
    if (child->parentWidget() == parent && parent->layout()
        && parent->layout()->indexOf(child) >= 0)
        return;
    if (!parent->layout()) {
        auto *layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    child->setParent(parent);
    parent->layout()->addWidget(child);
}

// What the about window says of the running version: Info.plist's short version, else its build.
QString aboutVersionText()
{
    const platform::Bundle &bundle = platform::Bundle::main();
    QString version
        = bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString"))
              .toString();
    if (version.isEmpty())
        version = bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
    return version.isEmpty() ? QString() : QStringLiteral("Version %1").arg(version);
}

// Without Full Disk Access the home Trash's record file is there but cannot be opened; a Trash
// without one (a fresh Trash) tells nothing. Only a regular file is opened: a FIFO in its place
// must not hang the launch.
bool fullDiskAccessIsMissing(const QString &recordFile)
{
    const platform::FileManager &files = platform::FileManager::defaultManager();
    return !files.itemIsMissingAtPath(recordFile) && !files.openRegularFileForReading(recordFile);
}

void setImage(platform::ImageView *view, const QImage &image, bool independently = true)
{
    if (!view)
        return;
    if (independently)
        view->setImageScaling(platform::ImageView::ScaleAxesIndependently);
    view->setImage(image);
}

} // namespace

AppDelegate::AppDelegate()
{
    nc = &platform::NotificationCenter::defaultCenter();
    nc->addObserver(this, QStringLiteral("WKLeftButtonMouseDown"),
        [this](const platform::Notification &n) { WKLeftTipButtonMouseDownHandle(n); });
    nc->addObserver(this, QStringLiteral("JXLeftButtonMouseDown"),
        [this](const platform::Notification &n) { JXLeftButtonMouseDownDownHandle(n); });

    s_sharedAppDelegate = this;

    pagesizeArray = std::make_shared<QList<qint64>>();
    cookArray = std::make_shared<WKCookFileNodeList>();
    newCookieArray = std::make_shared<WKCookFileNodeList>();
    cookieWorkQueue = std::make_unique<CookieWorkQueue>();
    m_binaryCookie = false;
    currentDesktopAllArray = std::make_shared<JXFileNodeList>();
    currentDesktopPicArray = std::make_shared<JXFileNodeList>();
    currentDesktopDocArray = std::make_shared<JXFileNodeList>();
    currentDesktopArchArray = std::make_shared<JXFileNodeList>();
    currentDesktopVidArray = std::make_shared<JXFileNodeList>();
    currentDesktopFoldArray = std::make_shared<JXFileNodeList>();
    currentDesktopotherArray = std::make_shared<JXFileNodeList>();
    browseArray = std::make_shared<std::vector<std::shared_ptr<IKImageItem>>>();
    parentArray = std::make_shared<std::vector<std::vector<std::shared_ptr<IKImageItem>>>>();
    TrashOrigPathArray = std::make_unique<PutBackList>();
    emptyingProtectionLists = std::make_unique<ProtectionLists>();
    trashItemsArray = std::make_shared<QDTrashFileNodeList>();
    lastItemsArray = std::make_shared<QDTrashFileNodeList>();
    protectTabArray = std::make_shared<QDTrashFileNodeList>();

    isDarkMode = false;
    macOsVer = 10;
    qint32 minor = 0;
    getSystemVersionMajor_minor_bugFix(nullptr, &minor, nullptr);
    macOsVer = minor;
}

AppDelegate::~AppDelegate()
{
    // The program has one application object for its whole run; tests make several in turn.
    cookieWorkQueue.reset(); // the cookie job that runs ends before the fields it uses go
    if (nc)
        nc->removeObserver(this);
    delete thePopover.data();
    if (s_sharedAppDelegate == this)
        s_sharedAppDelegate = nullptr;
}

AppDelegate *AppDelegate::GetAppControllor()
{
    return s_sharedAppDelegate;
}

void AppDelegate::getSystemVersionMajor_minor_bugFix(qint32 *major, qint32 *minor, qint32 *bugFix)
{
    qint32 versionMajor = 10;
    qint32 versionMinor = 0;
    qint32 versionBugFix = 0;
    qint32 value = 0;
    qint16 error = platform::Gestalt(platform::gestaltSystemVersion, &value);
    if (error != 0) {
        platform::log(QStringLiteral("Unable to obtain system version: %1").arg(long(error)));
    } else if (value <= 0x103F) {
        versionMajor = 10 * ((value >> 12) & 15) + ((value >> 8) & 15);
        versionMinor = (value >> 4) & 15;
        versionBugFix = value & 15;
    } else {
        qint32 answers[3] = { 0, 0, 0 };
        const platform::OSType selectors[3] = { platform::gestaltSystemVersionMajor,
            platform::gestaltSystemVersionMinor, platform::gestaltSystemVersionBugFix };
        for (int i = 0; i < 3 && error == 0; ++i)
            error = platform::Gestalt(selectors[i], &answers[i]);
        if (error != 0) {
            platform::log(QStringLiteral("Unable to obtain system version: %1").arg(long(error)));
        } else {
            versionMajor = answers[0];
            versionMinor = answers[1];
            versionBugFix = answers[2];
        }
    }
    if (major)
        *major = versionMajor;
    if (minor)
        *minor = versionMinor;
    if (bugFix)
        *bugFix = versionBugFix;
}

void AppDelegate::QuiteAppAction(QObject *sender)
{
    Q_UNUSED(sender);
    platform::Application::shared().terminate(this);
}

void AppDelegate::connectOutlets(const platform::InterfaceFile &file)
{
    // Shell and windows.
    m_window = file.outlet<QWidget>(QStringLiteral("window"));
    baMenu = file.outlet<QMenu>(QStringLiteral("baMenu"));
    thePopViewController
        = file.outlet<PPopoverviewConterller>(QStringLiteral("thePopViewController"));
    protectViewController
        = file.outlet<PPopoverWindowConterller>(QStringLiteral("protectViewController"));
    updateController = file.outlet<WKUpdateController>(QStringLiteral("updateController"));
    fileInfoViewController
        = file.outlet<WKFileInfoPopViewController>(QStringLiteral("fileInfoViewController"));
    aboutWindow = file.outlet<QWidget>(QStringLiteral("aboutWindow"));
    perfereceWindow = file.outlet<QWidget>(QStringLiteral("perfereceWindow"));
    senvikWindow = file.outlet<QWidget>(QStringLiteral("senvikWindow"));
    deleteProtectWindow = file.outlet<QWidget>(QStringLiteral("deleteProtectWindow"));
    guideWindow = file.outlet<WKCustomeWindow>(QStringLiteral("guideWindow"));
    gotitbutton = file.outlet<WKLeftTipButton>(QStringLiteral("gotitbutton"));
    fulldiskWindow = file.outlet<WKCustomeWindow>(QStringLiteral("fulldiskWindow"));
    diskOkbutton = file.outlet<WKLeftTipButton>(QStringLiteral("diskOkbutton"));
    connectWindow = file.outlet<QWidget>(QStringLiteral("connectWindow"));
    connectView = file.outlet<QWidget>(QStringLiteral("connectView"));
    startTidyView = file.outlet<QWidget>(QStringLiteral("startTidyView"));
    connectBtn = file.outlet<WKLeftTipButton>(QStringLiteral("connectBtn"));
    leftView = file.outlet<platform::ImageView>(QStringLiteral("leftView"));
    connectImageView = file.outlet<platform::ImageView>(QStringLiteral("connectImageView"));
    connectWhiteImageView
        = file.outlet<platform::ImageView>(QStringLiteral("connectWhiteImageView"));
    startTidyImageView = file.outlet<platform::ImageView>(QStringLiteral("startTidyImageView"));
    tidyImageView = file.outlet<platform::ImageView>(QStringLiteral("tidyImageView"));
    autoLunchBtn = file.outlet<QAbstractButton>(QStringLiteral("autoLunchBtn"));
    autoCleanupSelectBtn = file.outlet<QAbstractButton>(QStringLiteral("autoCleanupSelectBtn"));

    // Trash manager.
    theTrashInfoWindow = file.outlet<QWidget>(QStringLiteral("theTrashInfoWindow"));
    theTableView = file.outlet<platform::TableView>(QStringLiteral("theTableView"));
    ViewArrayController = file.outlet<QDViewController>(QStringLiteral("ViewArrayController"));
    trashController = file.outlet<QDTrashController>(QStringLiteral("trashController"));
    thegroundImageView = file.outlet<platform::ImageView>(QStringLiteral("thegroundImageView"));
    backBtn = file.outlet<QAbstractButton>(QStringLiteral("backBtn"));
    trashStoragelab = file.outlet<QLabel>(QStringLiteral("trashStoragelab"));
    theIndProcesser = file.outlet<platform::ProgressIndicator>(QStringLiteral("theIndProcesser"));
    protectTabController = file.outlet<QDViewController>(QStringLiteral("protectTabController"));
    protectTableView = file.outlet<platform::TableView>(QStringLiteral("protectTableView"));
    theConfirmWindow = file.outlet<QWidget>(QStringLiteral("theConfirmWindow"));
    protectGroundView = file.outlet<platform::ImageView>(QStringLiteral("protectGroundView"));
    protectReasonlab = file.outlet<QLabel>(QStringLiteral("protectReasonlab"));
    selectAllProtectBtn = file.outlet<QAbstractButton>(QStringLiteral("selectAllProtectBtn"));

    // Desktop tidy.
    theBroswerView = file.outlet<platform::ImageBrowserView>(QStringLiteral("theBroswerView"));
    currentDesktopBtn = file.outlet<JXLeftButton>(QStringLiteral("currentDesktopBtn"));
    pictureBtn = file.outlet<JXLeftButton>(QStringLiteral("pictureBtn"));
    documentBtn = file.outlet<JXLeftButton>(QStringLiteral("documentBtn"));
    archiveBtn = file.outlet<JXLeftButton>(QStringLiteral("archiveBtn"));
    folerBtn = file.outlet<JXLeftButton>(QStringLiteral("folerBtn"));
    otherBtn = file.outlet<JXLeftButton>(QStringLiteral("otherBtn"));
    StorePathlab = file.outlet<QLabel>(QStringLiteral("StorePathlab"));
    tidybutton = file.outlet<WKLeftTipButton>(QStringLiteral("tidybutton"));

    // Cookie viewer.
    dataController = file.outlet<CookieTableController>(QStringLiteral("dataController"));
    dataTableView = file.outlet<platform::TableView>(QStringLiteral("dataTableView"));
    rightView = file.outlet<QWidget>(QStringLiteral("rightView"));
    openView = file.outlet<QWidget>(QStringLiteral("openView"));
    theConentView = file.outlet<QWidget>(QStringLiteral("theConentView"));
    opeImageView = file.outlet<platform::ImageView>(QStringLiteral("opeImageView"));
    groudImageView = file.outlet<platform::ImageView>(QStringLiteral("groudImageView"));
    tableHeadImageView = file.outlet<platform::ImageView>(QStringLiteral("tableHeadImageView"));
    openCookieBtn = file.outlet<WKLeftTipButton>(QStringLiteral("openCookieBtn"));
    safariCookieBtn = file.outlet<WKLeftTipButton>(QStringLiteral("safariCookieBtn"));
    chromeCookieBtn = file.outlet<WKLeftTipButton>(QStringLiteral("chromeCookieBtn"));
    firefoxCookieBtn = file.outlet<WKLeftTipButton>(QStringLiteral("firefoxCookieBtn"));
    newCookieBtn = file.outlet<WKLeftTipButton>(QStringLiteral("newCookieBtn"));
    theProgressor = file.outlet<platform::ProgressIndicator>(QStringLiteral("theProgressor"));
    cookieMessage = file.outlet<QLabel>(QStringLiteral("cookieMessage"));

    // The tables read this object; the trash table's row menu comes from the same file.
    if (theTableView) {
        theTableView->setDataSource(this);
        theTableView->setRowMenu(file.outlet<QMenu>(QStringLiteral("trashRowMenu")));
    }
    if (protectTableView)
        protectTableView->setDataSource(this);
    if (dataTableView && dataController)
        dataTableView->setDataSource(dataController);
    if (dataTableView)
        dataTableView->setDelegate(this);

    // The application object is the delegate of the file's windows: closing one only hides it.
    for (QWidget *fileWindow : file.windows()) {
        if (!qobject_cast<QMenu *>(fileWindow))
            platform::setWindowDelegate(fileWindow, this);
    }
    if (theBroswerView) {
        theBroswerView->setDataSource(this);
        theBroswerView->setDelegate(this);
    }
}

void AppDelegate::awakeFromNib()
{
    if (rightView) {
        addSubview(rightView, theConentView);
        addSubview(rightView, openView);
    }
    if (theConentView)
        theConentView->hide();
    if (openView)
        openView->show();

    const QImage bottomImage = platform::imageNamed(QStringLiteral("bottomimage.png"));
    const QImage leftImage = platform::imageNamed(QStringLiteral("leftimage.png"));
    const QImage whiteImage = platform::imageNamed(QStringLiteral("whiteimage.png"));
    setImage(leftView, leftImage);
    setImage(thegroundImageView, whiteImage);
    setImage(groudImageView, bottomImage);
    setImage(tableHeadImageView, bottomImage);
    setImage(connectImageView, bottomImage);
    setImage(opeImageView, whiteImage);
    setImage(protectGroundView, whiteImage);

    if (newCookieBtn)
        newCookieBtn->hide();
    if (auto *version
        = aboutWindow ? aboutWindow->findChild<QLabel *>(QStringLiteral("aboutVersion")) : nullptr)
        version->setText(aboutVersionText());

    if (theBroswerView) {
        theBroswerView->setCellsStyleMask(platform::ImageBrowserView::CellsStyleTitled);
        theBroswerView->setAllowsMultipleSelection(true);
        theBroswerView->setCellSize(QSize(85, 85));
        theBroswerView->setIntercellSpacing(QSize(30, 30));
    }

    setImage(connectWhiteImageView, whiteImage);
    setImage(startTidyImageView, whiteImage);
    setImage(tidyImageView, whiteImage);

    if (connectWindow) {
        addSubview(connectWindow, connectView);
        addSubview(connectWindow, startTidyView);
    }
    if (connectView)
        connectView->show();
    if (startTidyView)
        startTidyView->hide();

    if (platform::isDarkAppearance())
        isDarkMode = true;

    readConfigfileInfo();

    if (senvikWindow && thePopViewController)
        addSubview(senvikWindow, thePopViewController->view());
    if (deleteProtectWindow && protectViewController)
        addSubview(deleteProtectWindow, protectViewController->view());

    if (theTableView) {
        theTableView->setTarget(this);
        theTableView->setDoubleAction(QStringLiteral("doubleclickAction:"));
    }
    if (backBtn)
        backBtn->hide();
    if (theIndProcesser)
        theIndProcesser->hide();
    if (theTableView)
        theTableView->setAllowsMultipleSelection(true);
    if (protectTableView)
        protectTableView->setHeaderViewHidden(true);
}

void AppDelegate::applicationDidFinishLaunching(QObject *notification)
{
    Q_UNUSED(notification);
    platform::Defaults &defaults = platform::Defaults::standard();

    bSafariCookie = false;
    bFireFoxCookie = false;
    if (theProgressor)
        theProgressor->hide();
    bookmarkFileURL.clear();

    const QVariant pelloryPath = defaults.objectForKey(QStringLiteral("PelloryPath"));
    setStorelocationPath(
        pelloryPath.typeId() == QMetaType::QString ? pelloryPath.toString() : QString());
    if (pelloryPath.isValid() && StorePathlab)
        StorePathlab->setText(QStringLiteral("%1/com.Quarnix.Pellory").arg(pelloryPath.toString()));

    initStateBannerView();
    showMainWindowInPlaceOfStatusItem();

    const QVariant lastClean = defaults.objectForKey(QStringLiteral("LastCleanDate"));
    if (!lastCleanDateIsUsable(lastClean, platform::currentDate())) {
        if (lastClean.isValid())
            platform::log(QStringLiteral("LastCleanDate (%1) is no past date; now is stored")
                              .arg(lastClean.toString().left(100)));
        defaults.setObject(platform::currentDate(), QStringLiteral("LastCleanDate"));
        defaults.synchronize();
    }

    if (defaults.objectForKey(QStringLiteral("FirstLauch")).isValid()) {
        platform::orderOut(guideWindow);
    } else {
        defaults.setObject(platform::currentDate(), QStringLiteral("FirstLauch"));
        defaults.synchronize();
        platform::Workspace::shared().openURL(productPageURL());
        platform::makeKeyAndOrderFront(guideWindow);
    }

    fillInAbsentDefaults(defaults);

    showLastEmptying();

    senvikTimer = platform::scheduledRepeatingTimer(
        21600.0, [this] { CleanUpTimer_hander(senvikTimer.get()); });
    autoTidyTimer = platform::scheduledRepeatingTimer(
        1.0, [this] { BMakeModeTimer_hander(autoTidyTimer.get()); });

    if (updateController) {
        updateController->loadWindow();
        updateController->hidUpdateWindow();
        updateController->checkServerVersion();
    }

    if (macOsVer >= 15 && fullDiskAccessIsMissing(homeTrashRecordFilePath())) {
        platform::Application::shared().activateIgnoringOtherApps(true);
        platform::makeKeyAndOrderFront(fulldiskWindow);
        platform::center(fulldiskWindow);
    }
}
