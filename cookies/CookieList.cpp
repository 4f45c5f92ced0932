// The cookie list: the main-thread step that shows a finished read, and the pane's spinner.
#include <QWidget>

#include "app/AppDelegate.h"
#include "cookies/CookieProgress.h"
#include "cookies/CookieTableController.h"
#include "cookies/CookieWorkQueue.h"
#include "cookies/WKCookFileNode.h"
#include "platform/ProgressIndicator.h"
#include "platform/TableView.h"

void showCookieProgress(AppDelegate *app)
{
    if (!app->theProgressor)
        return;
    app->theProgressor->show();
    app->theProgressor->startAnimation(app);
}

void hideCookieProgress(AppDelegate *app)
{
    if (!app->theProgressor || app->cookieWorkQueue->outstanding() > 1)
        return;
    app->theProgressor->hide();
    app->theProgressor->stopAnimation(app);
}

void startCookieJob(AppDelegate *app, std::function<void()> job)
{
    showCookieProgress(app);
    if (!app->cookieWorkQueue->enqueue(std::move(job)))
        hideCookieProgress(app);
}

CookieStore lastReadCookieStore(const AppDelegate *app)
{
    return CookieStore { app->currentScanFilePath(), app->binaryCookie(), app->bFireFoxCookie };
}

void AppDelegate::ScanFinishOnMainThread()
{
    const CookieStore store = lastReadCookieStore(this);
    if (bOpenCookie) {
        newCookieArray->insert(newCookieArray->end(), cookArray->begin(), cookArray->end());
        newCookieStore = store;
        bOpenCookie = false;
    }
    if (dataController) {
        dataController->setContent(nullptr);
        dataController->addObjects(*cookArray);
        dataController->setContentStore(store);
    }
    if (theConentView)
        theConentView->show();
    if (openView)
        openView->hide();
    if (dataTableView) {
        dataTableView->deselectAll(this);
        dataTableView->reloadData();
    }
    hideCookieProgress(this);
}
