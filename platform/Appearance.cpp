#include "platform/Appearance.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMutex>
#include <QObject>

#include "platform/Defaults.h"

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

std::optional<bool> schemeToDark(const QVariant &value)
{
    // Read answers a variant inside a variant; the change signal a plain one.
    QVariant v = value;
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok || scheme == 0)
        return std::nullopt;
    return scheme == 1;
}

// Follows the portal's colour scheme on the main thread.
class PortalWatcher : public QObject
{
    Q_OBJECT
public:
    PortalWatcher()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()
            || !bus.interface()->isServiceRegistered(kService).value())
            return;
        bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
            SLOT(settingChanged(QString, QString, QDBusVariant)));
        QDBusMessage read
            = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        read << kNamespace << kKey;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *call) {
                const QDBusMessage reply = call->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                    setDark(schemeToDark(reply.arguments().constFirst()));
                call->deleteLater();
            });
    }

    std::optional<bool> dark() const
    {
        QMutexLocker lock(&m_mutex);
        return m_dark;
    }

public Q_SLOTS:
    void settingChanged(const QString &space, const QString &key, const QDBusVariant &value)
    {
        if (space == kNamespace && key == kKey)
            setDark(schemeToDark(value.variant()));
    }

private:
    void setDark(std::optional<bool> dark)
    {
        QMutexLocker lock(&m_mutex);
        m_dark = dark;
    }

    mutable QMutex m_mutex;
    std::optional<bool> m_dark;
};

QMutex s_mutex;
std::function<std::optional<bool>()> s_override;

std::optional<bool> portalAnswer()
{
    {
        QMutexLocker lock(&s_mutex);
        if (s_override)
            return s_override();
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return std::nullopt;
    static PortalWatcher *watcher = [app] {
        auto *w = new PortalWatcher;
        w->moveToThread(app->thread());
        w->setParent(app);
        return w;
    }();
    return watcher->dark();
}

} // namespace

bool isDarkAppearance()
{
    if (const std::optional<bool> dark = portalAnswer())
        return *dark;
    // The global domain is another program's to change: look at its file again.
    Defaults &global = Defaults::global();
    global.synchronize();
    return global.stringForKey(QStringLiteral("AppleInterfaceStyle")) == QLatin1String("Dark");
}

void setPortalAppearanceForTesting(std::function<std::optional<bool>()> answer)
{
    QMutexLocker lock(&s_mutex);
    s_override = std::move(answer);
}

} // namespace platform

#include "Appearance.moc"
