#include "app/AppDelegate.h"

#include "app/WKCustomeWindow.h"
#include "app/WKLeftTipButton.h"
#include "desktop/StorageFolder.h"
#include "platform/Bookmarks.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "platform/OpenPanel.h"
#include "platform/Window.h"
#include "trash/TrashPlaces.h"

void AppDelegate::WKLeftTipButtonMouseDownHandle(const platform::Notification &notification)
{
    // Every press of every WKLeftTipButton arrives here; the first outlet that is the pressed
    // button decides. The cookie-source buttons (open, Safari, Chrome, Firefox, new) come first,
    // then the connect window's two buttons, then the guide's and the Full Disk Access hint's.
    QObject *button = notification.object;
    if (!button || CookieButtonMouseDownHandle(button))
        return;
    if (button == connectBtn) {
        connectBtn->setImageNamed(QStringLiteral("connectdownbtn.png"));
        clickConnectHomeAction(nullptr);
        connectBtn->setImageNamed(QStringLiteral("connectnombtn.png"));
    } else if (button == tidybutton) {
        tidybutton->setImageNamed(QStringLiteral("startlocationdownbtn.png"));
        openHomePanel = storageLocationPanel();
        platform::OpenPanel *panel = openHomePanel.get();
        openHomePanel->beginSheetModalForWindow(connectWindow, [this, panel](int returnCode) {
            openPanelDidEnd3_returnCode3_contextInfo3(panel, returnCode, nullptr);
        });
    } else if (button == gotitbutton) {
        platform::orderOut(guideWindow);
    } else if (button == diskOkbutton) {
        platform::orderOut(fulldiskWindow);
    }
}

void AppDelegate::clickConnectHomeAction(QObject *sender)
{
    Q_UNUSED(sender);
    openHomePanel = platform::OpenPanel::openPanel();
    openHomePanel->canChooseDirectories = true;
    openHomePanel->canChooseFiles = false;
    openHomePanel->allowsMultipleSelection = false;
    openHomePanel->message = QString();
    openHomePanel->directory = homeTrashPath();
    openHomePanel->allowedFileTypes = {};
    platform::OpenPanel *panel = openHomePanel.get();
    openHomePanel->beginSheetModalForWindow(connectWindow, [this, panel](int returnCode) {
        openPanelDidEnd_returnCode_contextInfo(panel, returnCode, nullptr);
    });
}

void AppDelegate::closeConnectWindow(QObject *sender)
{
    Q_UNUSED(sender);
    platform::orderOut(connectWindow);
}

void AppDelegate::openPanelDidEnd_returnCode_contextInfo(
    platform::OpenPanel *panel, int returnCode, void *contextInfo)
{
    Q_UNUSED(contextInfo);
    if (returnCode != platform::OpenPanel::OKButton || !panel)
        return;
    const QByteArray bookmark
        = platform::bookmarkDataForPath(panel->path(), platform::BookmarkCreationWithSecurityScope);
    if (!bookmark.isEmpty()) {
        platform::Defaults &defaults = platform::Defaults::standard();
        defaults.setObject(bookmark, QStringLiteral("SenvikData"));
        defaults.synchronize();
        CookieAccessGranted(bookmark);
    }
    platform::orderOut(connectWindow);
    initStateBannerView();
}
