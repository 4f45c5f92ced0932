// The cookie pane's sources: the five buttons, the open panel, file-kind detection and the read
// workers that hand their records to the cookie list.
#include <QWidget>

#include "app/AppDelegate.h"
#include "app/WKLeftTipButton.h"
#include "cookies/CookieFileKind.h"
#include "cookies/CookieLocations.h"
#include "cookies/CookieStore.h"
#include "cookies/CookieTableController.h"
#include "cookies/CookieWorkQueue.h"
#include "cookies/WKCookFileNode.h"
#include "platform/Bookmarks.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/OpenPanel.h"
#include "platform/TableView.h"
#include "platform/Window.h"

namespace {

// The five cookie buttons are one group of which one shows its pressed image: each row sets the
// images in the order the pane has always set them.
void setImages(std::initializer_list<std::pair<WKLeftTipButton *, const char *>> images)
{
    for (const auto &[button, name] : images) {
        if (button)
            button->setImageNamed(QLatin1String(name));
    }
}

// A source button's action: the location the NorvaneData bookmark resolves to is accessed and the
// source read; without one the connect window asks for access.
bool resolveCookieBookmark(AppDelegate *app)
{
    app->bookmarkFileURL.clear();
    const QVariant data
        = platform::Defaults::standard().objectForKey(QStringLiteral("NorvaneData"));
    if (data.isValid()) {
        QString error;
        app->bookmarkFileURL = platform::resolveBookmarkData(
            data.toByteArray(), platform::BookmarkResolutionWithSecurityScope, nullptr, &error);
        if (!error.isEmpty())
            app->bookmarkFileURL.clear();
    }
    if (app->bookmarkFileURL.isEmpty())
        return false;
    platform::startAccessingSecurityScopedResource(app->bookmarkFileURL);
    return true;
}

// Without access, a browser button shows the connect window as a sheet on the main window.
void askForCookieAccess(AppDelegate *app, bool safari)
{
    app->bSafariCookie = safari;
    app->bCookieAccessAsked = true;
    platform::beginSheet(app->connectWindow, app->window());
}

} // namespace

bool AppDelegate::CookieButtonMouseDownHandle(QObject *button)
{
    if (!button)
        return false;
    if (button == openCookieBtn) {
        setImages({ { newCookieBtn, "newcookienom.png" }, { openCookieBtn, "opencooikedown.png" },
            { safariCookieBtn, "Safaricookienom.png" }, { chromeCookieBtn, "chromecookienom.png" },
            { firefoxCookieBtn, "firefoxcookienom.png" } });
        ActClickOpenCookiesAction(nullptr);
        setImages(
            { { openCookieBtn, "opencookienom.png" }, { newCookieBtn, "newcookiedown.png" } });
    } else if (button == safariCookieBtn) {
        setImages({ { openCookieBtn, "opencookienom.png" },
            { safariCookieBtn, "safaricookiedown.png" }, { chromeCookieBtn, "chromecookienom.png" },
            { newCookieBtn, "newcookienom.png" }, { firefoxCookieBtn, "firefoxcookienom.png" } });
        ActClickSafariAction(nullptr);
    } else if (button == chromeCookieBtn) {
        setImages({ { openCookieBtn, "opencookienom.png" },
            { safariCookieBtn, "Safaricookienom.png" }, { chromeCookieBtn, "chromecookiedown.png" },
            { newCookieBtn, "newcookienom.png" }, { firefoxCookieBtn, "firefoxcookienom.png" } });
        ActClickChromeAction(nullptr);
    } else if (button == firefoxCookieBtn) {
        setImages({ { openCookieBtn, "opencookienom.png" },
            { safariCookieBtn, "Safaricookienom.png" }, { chromeCookieBtn, "chromecookienom.png" },
            { newCookieBtn, "newcookienom.png" }, { firefoxCookieBtn, "firefoxcookiedown.png" } });
        ActClickFireFoxAction(nullptr);
    } else if (button == newCookieBtn) {
        setImages({ { openCookieBtn, "opencookienom.png" },
            { safariCookieBtn, "Safaricookienom.png" }, { chromeCookieBtn, "chromecookienom.png" },
            { newCookieBtn, "newcookiedown.png" }, { firefoxCookieBtn, "firefoxcookienom.png" } });
        if (dataController) {
            dataController->setContent(nullptr);
            dataController->addObjects(*newCookieArray);
            dataController->setContentStore(
                newCookieStore ? std::optional<CookieStore>(*newCookieStore) : std::nullopt);
        }
        // An opened file that was no cookie store says so again.
        showCookieMessage(newCookieStore
                ? cookieReadMessage(*newCookieStore, !newCookieArray->empty())
                : cookieFileHoldsNoCookiesMessage());
        if (dataTableView) {
            dataTableView->deselectAll(this);
            dataTableView->reloadData();
        }
    } else {
        return false;
    }
    return true;
}

void AppDelegate::ActClickSafariAction(QObject *sender)
{
    Q_UNUSED(sender);
    if (resolveCookieBookmark(this))
        ScanSafariCookieFile();
    else
        askForCookieAccess(this, true);
}

void AppDelegate::ActClickChromeAction(QObject *sender)
{
    Q_UNUSED(sender);
    if (resolveCookieBookmark(this))
        ScanChromeCookieFile();
    else
        askForCookieAccess(this, false);
}

void AppDelegate::ActClickFireFoxAction(QObject *sender)
{
    Q_UNUSED(sender);
    if (resolveCookieBookmark(this))
        ScanFireFoxCookieFile();
    else
        askForCookieAccess(this, false);
}

void AppDelegate::CookieAccessGranted(const QByteArray &bookmark)
{
    if (!bCookieAccessAsked || bookmark.isEmpty())
        return;
    bCookieAccessAsked = false;
    platform::Defaults &defaults = platform::Defaults::standard();
    defaults.setObject(bookmark, QStringLiteral("NorvaneData"));
    defaults.synchronize();
}

void AppDelegate::ScanSafariCookieFile()
{
    const QString path = safariCookieFilePath();
    startCookieJob([this, path] {
        currentScanSource = CookieSource::Safari;
        ScanCookBinaryFilePathhand(path);
    });
}

void AppDelegate::ScanChromeCookieFile()
{
    const QString path = chromeCookieFilePath();
    startCookieJob([this, path] {
        currentScanSource = CookieSource::Chrome;
        ScanDataBaseCookieFilePathhand(path);
    });
}

void AppDelegate::ScanFireFoxCookieFile()
{
    const std::optional<QString> path = firefoxCookieFilePath();
    startCookieJob([this, path] {
        currentScanSource = CookieSource::Firefox;
        ScanFireFoxDataBaseCookieFilePathhand(path);
    });
}

void AppDelegate::ActClickOpenCookiesAction(QObject *sender)
{
    Q_UNUSED(sender);
    openCookiePanel = platform::OpenPanel::openPanel();
    openCookiePanel->canChooseFiles = true;
    openCookiePanel->canChooseDirectories = false;
    openCookiePanel->allowsMultipleSelection = false;
    openCookiePanel->message = QString();
    openCookiePanel->directory = cookieOpenPanelFolder();
    openCookiePanel->nameFieldStringValue = QString();
    openCookiePanel->allowedFileTypes = {};
    platform::OpenPanel *panel = openCookiePanel.get();
    openCookiePanel->beginSheetModalForWindow(window(), [this, panel](int returnCode) {
        openPanelDidEnd1_returnCode1_contextInfo1(panel, returnCode, nullptr);
    });
}

void AppDelegate::openPanelDidEnd1_returnCode1_contextInfo1(
    platform::OpenPanel *panel, int returnCode, void *contextInfo)
{
    Q_UNUSED(contextInfo);
    if (returnCode != platform::OpenPanel::OKButton || !panel)
        return;
    bOpenCookie = true;
    newCookieArray->clear();
    newCookieStore.reset();
    CheckFilePathISCookie(panel->path());
    if (newCookieBtn)
        newCookieBtn->show();
}

void AppDelegate::ActClickNewCookiesAction(QObject *sender)
{
    // The new-cookie button's work is done by the button handler.
    Q_UNUSED(sender);
}

void AppDelegate::CheckFilePathISCookie(const QString &path)
{
    QString headString;
    const CookieFileKind kind = cookieFileKind(path, &headString);
    if (kind != CookieFileKind::Unreadable)
        platform::log(QStringLiteral("headString===%1==").arg(headString));
    if (kind == CookieFileKind::Binary) {
        startCookieJob([this, path] {
            currentScanSource = CookieSource::OpenedFile;
            ScanCookBinaryFilePathhand(path);
        });
        platform::log(QStringLiteral("636f6f6b"));
    } else if (kind == CookieFileKind::Database) {
        platform::log(QStringLiteral("53514C69746520666F726D6174203300"));
        startCookieJob([this, path] {
            currentScanSource = CookieSource::OpenedFile;
            ScanDataBaseCookieFilePathhand(path);
        });
    } else {
        // Nothing is read; the table's place says so, and holds no store to clear.
        if (dataController)
            dataController->setContent(nullptr);
        showCookieMessage(cookieFileHoldsNoCookiesMessage());
        if (theConentView)
            theConentView->show();
        if (openView)
            openView->hide();
        if (dataTableView)
            dataTableView->reloadData();
    }
}

namespace {

// The end of every read worker: what was read is recorded (clearing acts on it), then the records
// are handed to the main thread, the worker waiting.
void finishRead(AppDelegate *app, bool binary, bool firefox, const QString &path)
{
    app->setBinaryCookie(binary);
    app->bFireFoxCookie = firefox;
    app->setCurrentScanFilePath(path);
    app->cookieWorkQueue->performOnMainAndWait([app] { app->ScanFinishOnMainThread(); });
}

} // namespace

// The three read workers, each run on the cookie worker.
void AppDelegate::ScanCookBinaryFilePathhand(const QString &path)
{
    cookArray->clear();
    ReadCookBinaryFileWithPath(path);
    finishRead(this, true, false, path);
}

void AppDelegate::ScanDataBaseCookieFilePathhand(const QString &path)
{
    cookArray->clear();
    ReadCookDatabaseFileWithPath(path);
    finishRead(this, false, false, path);
}

void AppDelegate::ScanFireFoxDataBaseCookieFilePathhand(const std::optional<QString> &path)
{
    cookArray->clear();
    ReadFirefoxCookDatabaseFileWithPath(path);
    finishRead(this, false, true, path.value_or(QString()));
}
