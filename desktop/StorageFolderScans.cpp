// The application object's part of the storage folder: its rescan into the category lists, and
// the settings that choose it.
#include "app/AppDelegate.h"

#include <QAbstractButton>
#include <QLabel>

#include "app/PPopoverviewConterller.h"
#include "app/WKLeftTipButton.h"
#include "desktop/StorageFolder.h"
#include "desktop/TidyNow.h"
#include "platform/Application.h"
#include "platform/Bookmarks.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/OpenPanel.h"
#include "platform/Window.h"

namespace {

// The entries of a folder, one level, that do not begin with ".", as full paths in listing order.
QStringList visibleEntries(const QString &folder)
{
    QStringList paths;
    for (const QString &name :
        platform::FileManager::defaultManager().contentsOfDirectoryAtPath(folder)) {
        if (!name.startsWith(QLatin1Char('.')))
            paths.append(QStringLiteral("%1/%2").arg(folder, name));
    }
    return paths;
}

} // namespace

void AppDelegate::ChangeStorePathAction(QObject *sender)
{
    Q_UNUSED(sender);
    openStorageLocationPanel(QString());
}

void AppDelegate::openStorageLocationPanel(const QString &message)
{
    openHomePanel = storageLocationPanel(message);
    platform::OpenPanel *panel = openHomePanel.get();
    openHomePanel->beginSheetModalForWindow(perfereceWindow, [this, panel](int returnCode) {
        openPanelDidEnd5_returnCode5_contextInfo5(panel, returnCode, nullptr);
    });
}

void AppDelegate::openPanelDidEnd5_returnCode5_contextInfo5(
    platform::OpenPanel *panel, qint32 returnCode, void *contextInfo)
{
    Q_UNUSED(contextInfo);
    if (returnCode != platform::OpenPanel::OKButton || !panel)
        return;
    const QString path = panel->path();
    // The log line this choice has always written; kept as it is.
    platform::log(QStringLiteral("path====%1").arg(path));
    setStorelocationPath(path);
    if (path.isEmpty())
        return;
    platform::Defaults &defaults = platform::Defaults::standard();
    defaults.setObject(path, QStringLiteral("PelloryPath"));
    defaults.synchronize();
    if (StorePathlab)
        StorePathlab->setText(storageFolderPath(path));
}

void AppDelegate::openPanelDidEnd3_returnCode3_contextInfo3(
    platform::OpenPanel *panel, qint32 returnCode, void *contextInfo)
{
    Q_UNUSED(contextInfo);
    if (returnCode != platform::OpenPanel::OKButton || !panel)
        return;
    // This choice lasts until the application quits: PelloryPath and the label keep theirs.
    const QString path = panel->path();
    // The log line this choice has always written; kept as it is.
    platform::log(QStringLiteral("path====%1").arg(path));
    setStorelocationPath(path);
    const QByteArray bookmark
        = platform::bookmarkDataForPath(path, platform::BookmarkCreationWithSecurityScope);
    if (!bookmark.isEmpty()) {
        platform::Defaults &defaults = platform::Defaults::standard();
        defaults.setObject(bookmark, QStringLiteral("SenvikData"));
        defaults.synchronize();
    }
    if (tidybutton)
        tidybutton->setImageNamed(QStringLiteral("startlocationnombtn.png"));
}

void AppDelegate::ClickTidyAction(QObject *sender)
{
    Q_UNUSED(sender);
    if (thePopViewController) {
        thePopViewController->viewDidLoad();
        thePopViewController->ClickTidyNowAct(nullptr);
    }
    platform::orderOut(connectWindow);
}

void AppDelegate::freshCurrentDeskTop()
{
    for (const auto &list : { currentDesktopAllArray, currentDesktopPicArray,
             currentDesktopDocArray, currentDesktopArchArray, currentDesktopVidArray,
             currentDesktopFoldArray, currentDesktopotherArray })
        list->clear();
    ScanDeskTopFileAndFolder();
}

void AppDelegate::ScanDeskTopFileAndFolder()
{
    const QString location = StorelocationPath();
    if (location.isEmpty())
        return;
    for (const QString &path : visibleEntries(storageFolderPath(location)))
        addShawDesktopByPath(path);
}

void AppDelegate::StartScanDesktopThreader(QObject *object)
{
    Q_UNUSED(object);
    const QStringList paths = visibleEntries(desktopFolderPath());
    platform::performOnMainThreadAndWait([this, &paths] {
        for (const QString &path : paths)
            addShawDesktopByPath(path);
    });
}

void AppDelegate::ClickAutoTidyDesktop(QObject *sender)
{
    Q_UNUSED(sender);
    platform::Defaults &defaults = platform::Defaults::standard();
    const bool on = autoCleanupSelectBtn && autoCleanupSelectBtn->isChecked();
    defaults.setObject(
        on ? QStringLiteral("YES") : QStringLiteral("NO"), QStringLiteral("BAutoTidy"));
    defaults.synchronize();
}
