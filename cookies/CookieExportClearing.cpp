// Cookie export and clearing: the actions, their workers and their main-thread ends.
#include "app/AppDelegate.h"
#include "cookies/CookieLocations.h"
#include "cookies/CookieProgress.h"
#include "cookies/CookieStoreClearing.h"
#include "cookies/CookieTableController.h"
#include "cookies/CookieWorkQueue.h"
#include "cookies/WKCookFileNode.h"
#include "cookies/WKRtfController.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/TableView.h"
#include "platform/Workspace.h"

void AppDelegate::ActExportCookieData(QObject *sender)
{
    Q_UNUSED(sender);
    const QString folder = cookieExportFolder();
    platform::FileManager::defaultManager().createDirectoryAtPath(folder, true);
    showCookieProgress(this);
    // The worker walks the list the table shows now, whatever the table shows later.
    WKCookFileNodeList records = dataController ? dataController->content() : WKCookFileNodeList();
    cookieWorkQueue->enqueue([this, folder, records = std::move(records)] {
        ActExportCookieDataThreader(folder, records);
    });
}

void AppDelegate::ActExportCookieDataThreader(
    const QString &folder, const WKCookFileNodeList &records)
{
    WKRtfController rtf;
    for (const std::shared_ptr<WKCookFileNode> &record : records)
        rtf.addRtfContent(cookieExportEntry(*record));
    rtf.writeRtfInPath_FileType(folder, QStringLiteral("Note"));
    cookieWorkQueue->performOnMainAndWait([this] { ExportFinishOnMainThread(); });
}

void AppDelegate::ExportFinishOnMainThread()
{
    hideCookieProgress(this);
    platform::Workspace::shared().selectFile(QString(), cookieExportFolder());
}

void AppDelegate::ActRemoveCookieData(QObject *sender)
{
    Q_UNUSED(sender);
    showCookieProgress(this);
    cookieWorkQueue->enqueue([this] { ActRemoveCookieDataThreader(nullptr); });
}

void AppDelegate::ActRemoveCookieDataThreader(QObject *object)
{
    Q_UNUSED(object);
    // What the last read read: the worker that set it ran before this one on the same queue.
    const QString path = currentScanFilePath();
    CookieClearing clearing;
    if (path.isEmpty()) {
        clearing.failure = QStringLiteral("no cookie store has been read");
    } else if (binaryCookie()) {
        clearing = clearBinaryCookieFile(
            path, platform::Bundle::main().pathForResource(QStringLiteral("samplecookies")));
    } else {
        clearing = clearCookieDatabase(path, bFireFoxCookie);
    }
    if (!clearing.cleared) {
        platform::log(QStringLiteral("Failed to clear the cookies of \"%1\": %2")
                          .arg(path, clearing.failure));
    }
    const bool cleared = clearing.cleared;
    cookieWorkQueue->performOnMainAndWait([this, cleared] { RemoveFinishOnMainThread(cleared); });
}

void AppDelegate::RemoveFinishOnMainThread(bool cleared)
{
    hideCookieProgress(this);
    // The table keeps its rows unless the store really was cleared; newCookieArray always does.
    if (!cleared)
        return;
    cookArray->clear();
    if (dataController)
        dataController->setContent(nullptr);
    if (dataTableView)
        dataTableView->reloadData();
}

void AppDelegate::RemoveTheCookieFileNode(QObject *sender)
{
    Q_UNUSED(sender);
}
