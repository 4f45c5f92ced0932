// The cookie pane's sources: the five buttons, the open panel, file-kind detection and the read
// workers that hand their records to the cookie list.
#include <QWidget>

#include "app/AppDelegate.h"
#include "app/WKLeftTipButton.h"
#include "cookies/CookieFileKind.h"
#include "cookies/CookieLocations.h"
#include "cookies/CookieProgress.h"
#include "cookies/CookieTableController.h"
#include "cookies/CookieWorkQueue.h"
#include "cookies/WKCookFileNode.h"
#include "platform/Log.h"
#include "platform/TableView.h"

bool AppDelegate::CookieButtonMouseDownHandle(QObject *button)
{
    if (!button)
        return false;
    if (button == openCookieBtn) {
        ActClickOpenCookiesAction(nullptr);
        return true;
    }
    if (button == safariCookieBtn) {
        ActClickSafariAction(nullptr);
        return true;
    }
    if (button == chromeCookieBtn) {
        ActClickChromeAction(nullptr);
        return true;
    }
    if (button == firefoxCookieBtn) {
        ActClickFireFoxAction(nullptr);
        return true;
    }
    if (button == newCookieBtn) {
        if (dataController) {
            dataController->setContent(nullptr);
            dataController->addObjects(*newCookieArray);
        }
        if (dataTableView) {
            dataTableView->deselectAll(this);
            dataTableView->reloadData();
        }
        return true;
    }
    return false;
}

void AppDelegate::ActClickSafariAction(QObject *sender)
{
    Q_UNUSED(sender);
    ScanSafariCookieFile();
}

void AppDelegate::ActClickChromeAction(QObject *sender)
{
    Q_UNUSED(sender);
    ScanChromeCookieFile();
}

void AppDelegate::ActClickFireFoxAction(QObject *sender)
{
    Q_UNUSED(sender);
    ScanFireFoxCookieFile();
}

void AppDelegate::ScanSafariCookieFile()
{
    showCookieProgress(this);
    const QString path = safariCookieFilePath();
    cookieWorkQueue->enqueue([this, path] { ScanCookBinaryFilePathhand(path); });
}

void AppDelegate::ScanChromeCookieFile()
{
    showCookieProgress(this);
    const QString path = chromeCookieFilePath();
    cookieWorkQueue->enqueue([this, path] { ScanDataBaseCookieFilePathhand(path); });
}

void AppDelegate::ScanFireFoxCookieFile()
{
    showCookieProgress(this);
    const std::optional<QString> path = firefoxCookieFilePath();
    cookieWorkQueue->enqueue([this, path] { ScanFireFoxDataBaseCookieFilePathhand(path); });
}

void AppDelegate::ActClickOpenCookiesAction(QObject *sender)
{
    Q_UNUSED(sender);
}

void AppDelegate::openPanelDidEnd1_returnCode1_contextInfo1(
    QObject *panel, qint32 returnCode, void *context)
{
    Q_UNUSED(panel);
    Q_UNUSED(returnCode);
    Q_UNUSED(context);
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
    if (kind == CookieFileKind::Unreadable)
        return;
    platform::log(QStringLiteral("headString===%1==").arg(headString));
    if (kind == CookieFileKind::Binary) {
        showCookieProgress(this);
        cookieWorkQueue->enqueue([this, path] { ScanCookBinaryFilePathhand(path); });
        platform::log(QStringLiteral("636f6f6b"));
    } else if (kind == CookieFileKind::Database) {
        platform::log(QStringLiteral("53514C69746520666F726D6174203300"));
        showCookieProgress(this);
        cookieWorkQueue->enqueue([this, path] { ScanDataBaseCookieFilePathhand(path); });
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
