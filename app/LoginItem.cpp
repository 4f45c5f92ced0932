#include "app/LoginItem.h"

#include <QAbstractButton>

#include "app/AppDelegate.h"
#include "app/AppSettings.h"
#include "app/PPopoverviewConterller.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/LoginItems.h"

void addBundleAsLoginItem()
{
    // A copy running on a Mac root of its own starts on that root at login too.
    platform::LoginItems::Environment environment;
    if (const QString root = platform::systemRoot(); !root.isEmpty())
        environment.append({ QStringLiteral("DOVREL_SYSTEM_ROOT"), root });
    platform::LoginItems::insertBundle(platform::Bundle::main().bundlePath(), environment);
}

void removeBundleFromLoginItems()
{
    const QString bundlePath = platform::Bundle::main().bundlePath();
    const QList<platform::LoginItems::Item> items = platform::LoginItems::snapshot();
    for (const platform::LoginItems::Item &item : items) {
        if (!item.resolvedPath.isEmpty() && item.resolvedPath == bundlePath)
            platform::LoginItems::removeItem(item);
    }
}

void switchLoginItemForBox(const QAbstractButton *box)
{
    const bool on = isCheckBoxOn(box);
    if (on)
        addBundleAsLoginItem();
    else
        removeBundleFromLoginItems();
    platform::Defaults &defaults = platform::Defaults::standard();
    defaults.setObject(
        on ? QStringLiteral("YES") : QStringLiteral("NO"), QStringLiteral("BAutoLogin"));
    defaults.synchronize();
    showStartAtLoginChoice();
}

void showStartAtLoginChoice()
{
    const AppDelegate *app = AppDelegate::GetAppControllor();
    if (!app)
        return;
    const bool on = yesNoSetting(platform::Defaults::standard(), QStringLiteral("BAutoLogin"));
    // Setting a box sends no action: only a click does.
    for (QAbstractButton *box : { app->autoLunchBtn,
             app->thePopViewController ? app->thePopViewController->autoLunchBtn : nullptr }) {
        if (box)
            box->setChecked(on);
    }
}

void AppDelegate::ClickPelloryOnLogin(QObject *sender)
{
    Q_UNUSED(sender);
    switchLoginItemForBox(autoLunchBtn);
}

void AppDelegate::addAppAsLoginItem()
{
    addBundleAsLoginItem();
}

void AppDelegate::deleteAppFromLoginItem()
{
    removeBundleFromLoginItems();
}

void PPopoverviewConterller::ClickSenvikOnLogin(QObject *sender)
{
    Q_UNUSED(sender);
    switchLoginItemForBox(autoLunchBtn);
}

void PPopoverviewConterller::addSenvikAppAsLoginItem()
{
    addBundleAsLoginItem();
}

void PPopoverviewConterller::deleteSenvikAppFromLoginItem()
{
    removeBundleFromLoginItems();
}
