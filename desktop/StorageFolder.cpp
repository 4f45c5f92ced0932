// The storage folder: its rescan into the category lists, and the settings that choose it.
#include "app/AppDelegate.h"

#include <QAbstractButton>

#include "desktop/TidyNow.h"
#include "platform/Application.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"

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
