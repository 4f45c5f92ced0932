// Cookie export and clearing: the actions, their workers and their main-thread ends.
#include "app/AppDelegate.h"
#include "cookies/CookieLocations.h"
#include "cookies/CookieStore.h"
#include "cookies/CookieStoreClearing.h"
#include "cookies/CookieTableController.h"
#include "cookies/CookieWorkQueue.h"
#include "cookies/WKCookFileNode.h"
#include "cookies/WKRtfController.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/TableView.h"
#include "platform/Workspace.h"

void AppDelegate::ActExportCookieData(QObject *sender)
{
    Q_UNUSED(sender);
    const QString folder = cookieExportFolder();
    platform::FileManager::defaultManager().createDirectoryAtPath(folder, true);
    // The worker walks the list the table shows now, whatever the table shows later.
    WKCookFileNodeList records = dataController ? dataController->content() : WKCookFileNodeList();
    startCookieJob([this, folder, records = std::move(records)] {
        ActExportCookieDataThreader(folder, records);
    });
}

void AppDelegate::ActExportCookieDataThreader(
    const QString &folder, const WKCookFileNodeList &records)
{
    WKRtfController rtf;
    for (const std::shared_ptr<WKCookFileNode> &record : records)
        rtf.addRtfContent(cookieExportEntry(*record));
    QString error;
    std::optional<QString> failure;
    if (!rtf.writeRtfInPath_FileType(folder, QStringLiteral("Note"), &error)) {
        failure = QStringLiteral("%1/cookiedata.txt: %2").arg(folder, error);
        platform::log(QStringLiteral("Failed to export the cookies to %1").arg(*failure));
    }
    cookieWorkQueue->performOnMainAndWait([this, &failure] { ExportFinishOnMainThread(failure); });
}

void AppDelegate::ExportFinishOnMainThread(const std::optional<QString> &failure)
{
    hideCookieProgress();
    if (failure) {
        platform::Alert alert;
        alert.messageText
            = platform::localizedString(QStringLiteral("The cookies could not be exported."));
        alert.informativeText = *failure;
        alert.addButtonWithTitle(platform::localizedString(QStringLiteral(" OK ")));
        alert.runModal(window());
        return;
    }
    platform::Workspace::shared().selectFile(QString(), cookieExportFolder());
}

void AppDelegate::ActRemoveCookieData(QObject *sender)
{
    Q_UNUSED(sender);
    // The store whose cookies the table shows now, whatever is read meanwhile; with none shown
    // there is nothing to clear.
    const std::optional<CookieStore> store
        = dataController ? dataController->contentStore() : std::nullopt;
    if (!store)
        return;
    startCookieJob([this, store = *store] { ActRemoveCookieDataThreader(store); });
}

void AppDelegate::ActRemoveCookieDataThreader(const CookieStore &store)
{
    const CookieClearing clearing = clearCookieStore(
        store, platform::Bundle::main().pathForResource(QStringLiteral("samplecookies")));
    if (!clearing.cleared) {
        platform::log(QStringLiteral("Failed to clear the cookies of \"%1\": %2")
                          .arg(store.path, clearing.failure));
    }
    const bool cleared = clearing.cleared;
    cookieWorkQueue->performOnMainAndWait(
        [this, cleared, &store] { RemoveFinishOnMainThread(cleared, store); });
}

void AppDelegate::RemoveFinishOnMainThread(bool cleared, const CookieStore &store)
{
    hideCookieProgress();
    // The lists keep their records unless the store really was cleared, and only the lists of
    // that store are emptied (a read shown meanwhile keeps its rows); newCookieArray always keeps
    // its records.
    if (!cleared)
        return;
    if (lastReadCookieStore() == store)
        cookArray->clear();
    if (dataController && dataController->contentStore() == store) {
        dataController->setContent(nullptr);
        if (dataTableView)
            dataTableView->reloadData();
    }
}

void AppDelegate::RemoveTheCookieFileNode(QObject *sender)
{
    // An operation that has always done nothing; kept as it is.
    Q_UNUSED(sender);
}
