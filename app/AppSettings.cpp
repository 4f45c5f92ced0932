#include "app/AppSettings.h"

#include <QAbstractButton>
#include <QCheckBox>

#include "app/AppDelegate.h"
#include "platform/Application.h"
#include "platform/Defaults.h"

bool settingEquals(const QVariant &value, const char *text)
{
    return value.typeId() == QMetaType::QString && value.toString() == QLatin1String(text);
}

bool isCheckBoxOn(const QAbstractButton *box)
{
    if (!box)
        return false;
    if (auto *check = qobject_cast<const QCheckBox *>(box))
        return check->checkState() == Qt::Checked;
    return box->isCheckable() && box->isChecked();
}

void fillInAbsentDefaults(platform::Defaults &defaults)
{
    if (!defaults.objectForKey(QStringLiteral("TrashStorage")).isValid())
        defaults.setObject(
            QVariant::fromValue<quint64>(500000000ULL), QStringLiteral("TrashStorage"));
    if (!defaults.objectForKey(QStringLiteral("BAutoTidy")).isValid())
        defaults.setObject(QStringLiteral("YES"), QStringLiteral("BAutoTidy"));
    if (!defaults.objectForKey(QStringLiteral("BShowWarning")).isValid())
        defaults.setObject(QStringLiteral("YES"), QStringLiteral("BShowWarning"));
    defaults.synchronize();
}

bool lastCleanDateIsUsable(const QVariant &stored, const QDateTime &now)
{
    return stored.typeId() == QMetaType::QDateTime && stored.toDateTime().isValid()
        && stored.toDateTime() <= now;
}

bool launchesAsAgent(const platform::Defaults &defaults)
{
    return defaults.boolForKey(QStringLiteral("LaunchAsAgentApp"));
}

void AppDelegate::readConfigfileInfo()
{
    platform::Defaults &defaults = platform::Defaults::standard();
    if (autoLunchBtn)
        autoLunchBtn->setChecked(
            settingEquals(defaults.objectForKey(QStringLiteral("BAutoLogin")), "YES"));
    if (autoCleanupSelectBtn) {
        const QVariant autoTidy = defaults.objectForKey(QStringLiteral("BAutoTidy"));
        autoCleanupSelectBtn->setChecked(!autoTidy.isValid() || settingEquals(autoTidy, "YES"));
    }
    if (defaults.objectForKey(QStringLiteral("BHideAppInDock")).isValid()
        && !launchesAsAgent(defaults))
        hideDockIcon();
}

void AppDelegate::hideDockIcon()
{
    platform::Application &app = platform::Application::shared();
    app.setActivationPolicy(platform::ActivationPolicy::Accessory);
    app.setPresentationOptions(0);
    app.setMenuBarVisible(true);
}

void AppDelegate::HideAppIConDockAction(QObject *sender)
{
    Q_UNUSED(sender);
    platform::Defaults &defaults = platform::Defaults::standard();
    if (launchesAsAgent(defaults))
        return;
    hideDockIcon();
    defaults.setObject(QStringLiteral("YES"), QStringLiteral("BHideAppInDock"));
    defaults.synchronize();
}
