// The cookie list: the main-thread step that shows a finished read, and the pane's spinner.
#include <QLabel>
#include <QWidget>

#include "app/AppDelegate.h"
#include "cookies/CookieStore.h"
#include "cookies/CookieTableController.h"
#include "cookies/CookieWorkQueue.h"
#include "cookies/WKCookFileNode.h"
#include "platform/ProgressIndicator.h"
#include "platform/TableView.h"

void AppDelegate::showCookieProgress()
{
    if (!theProgressor)
        return;
    theProgressor->show();
    theProgressor->startAnimation(this);
}

void AppDelegate::hideCookieProgress()
{
    if (!theProgressor || cookieWorkQueue->outstanding() > 1)
        return;
    theProgressor->hide();
    theProgressor->stopAnimation(this);
}

void AppDelegate::startCookieJob(std::function<void()> job)
{
    showCookieProgress();
    if (!cookieWorkQueue->enqueue(std::move(job)))
        hideCookieProgress();
}

CookieStore AppDelegate::lastReadCookieStore() const
{
    return CookieStore { currentScanFilePath(), binaryCookie(), bFireFoxCookie,
        currentScanFinding ? *currentScanFinding : CookieReadFinding(), currentScanSource };
}

void AppDelegate::showCookieMessage(const QString &message)
{
    // Without the label the table stays, as an outlet left unconnected asks.
    if (!cookieMessage)
        return;
    cookieMessage->setText(message);
    cookieMessage->setVisible(!message.isEmpty());
    if (dataTableView)
        dataTableView->setVisible(message.isEmpty());
}

void AppDelegate::ScanFinishOnMainThread()
{
    const CookieStore store = lastReadCookieStore();
    if (bOpenCookie) {
        newCookieArray->insert(newCookieArray->end(), cookArray->begin(), cookArray->end());
        newCookieStore = std::make_unique<CookieStore>(store);
        bOpenCookie = false;
    }
    if (dataController) {
        dataController->setContent(nullptr);
        dataController->addObjects(*cookArray);
        dataController->setContentStore(store);
    }
    showCookieMessage(cookieReadMessage(store, !cookArray->empty()));
    if (theConentView)
        theConentView->show();
    if (openView)
        openView->hide();
    if (dataTableView) {
        dataTableView->deselectAll(this);
        dataTableView->reloadData();
    }
    hideCookieProgress();
}
