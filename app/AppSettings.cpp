#include "app/AppSettings.h"

#include <QAbstractButton>
#include <QCheckBox>

#include "app/AppDelegate.h"
#include "platform/Application.h"
#include "platform/Defaults.h"
#include "platform/Log.h"

std::optional<bool> yesNoValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
            || text == QLatin1String("1"))
            return true;
        if (text.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0
            || text == QLatin1String("0"))
            return false;
        return std::nullopt;
    }
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
        if (value.toULongLong() == 1 && value.toLongLong() == 1)
            return true;
        if (value.toULongLong() == 0)
            return false;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool yesNoAbsentValue(const QString &key)
{
    return key == QLatin1String("BAutoTidy") || key == QLatin1String("BShowWarning")
        || key == QLatin1String("SenvikTime");
}

namespace {
QString storedFormText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return QStringLiteral("the text \"%1\"").arg(value.toString());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("the boolean true")
                              : QStringLiteral("the boolean false");
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Double:
        return QStringLiteral("the number %1").arg(value.toString());
    default:
        return QStringLiteral("a value of another kind");
    }
}
} // namespace

bool yesNoSetting(const platform::Defaults &defaults, const QString &key)
{
    const QVariant value = defaults.objectForKey(key);
    const std::optional<bool> read = yesNoValue(value);
    const bool yes = read.value_or(yesNoAbsentValue(key));
    const bool storedForm = value.typeId() == QMetaType::QString
        && (value.toString() == QLatin1String("YES") || value.toString() == QLatin1String("NO"));
    if (value.isValid() && !storedForm)
        platform::log(
            QStringLiteral("The setting %1 holds %2: read as %3%4")
                .arg(key, storedFormText(value), yes ? QStringLiteral("YES") : QStringLiteral("NO"),
                    read ? QString() : QStringLiteral(", as when it holds none")));
    return yes;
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
        autoLunchBtn->setChecked(yesNoSetting(defaults, QStringLiteral("BAutoLogin")));
    if (autoCleanupSelectBtn)
        autoCleanupSelectBtn->setChecked(yesNoSetting(defaults, QStringLiteral("BAutoTidy")));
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
