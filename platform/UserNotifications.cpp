#include "platform/UserNotifications.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QGuiApplication>
#include <QTimer>

#include "platform/Clock.h"

namespace platform {

namespace {
const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString actionKey = QStringLiteral("action");
const QString defaultKey = QStringLiteral("default");

bool applicationIsActive()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::applicationState() == Qt::ApplicationActive;
}
} // namespace

UserNotificationCenter::UserNotificationCenter() = default;

UserNotificationCenter &UserNotificationCenter::defaultUserNotificationCenter()
{
    static UserNotificationCenter *center = new UserNotificationCenter;
    return *center;
}

void UserNotificationCenter::scheduleNotification(const UserNotification &notification)
{
    // Delivered from the event loop, as the desktop would: after the caller has set up its
    // delegate.
    m_scheduled.append(notification);
    const qint64 wait = notification.deliveryDate
        ? std::max<qint64>(0, currentDate().msecsTo(*notification.deliveryDate))
        : 0;
    const QString identifier = notification.identifier;
    QTimer::singleShot(std::chrono::milliseconds(wait), this,
        [this, identifier] { deliverScheduled(identifier); });
}

void UserNotificationCenter::deliverScheduled(const QString &identifier)
{
    for (qsizetype i = 0; i < m_scheduled.size(); ++i) {
        if (m_scheduled.at(i).identifier == identifier) {
            const UserNotification notification = m_scheduled.takeAt(i);
            deliverNotification(notification);
            return;
        }
    }
}

void UserNotificationCenter::removeScheduledNotification(const UserNotification &notification)
{
    m_scheduled.removeIf(
        [&](const UserNotification &n) { return n.identifier == notification.identifier; });
}

void UserNotificationCenter::deliverNotification(const UserNotification &notification)
{
    bool show = true;
    if (applicationIsActive())
        show = m_delegate
            && m_delegate->userNotificationCenter_shouldPresentNotification(this, notification);
    if (show)
        present(notification);
    m_delivered.append(notification);
    if (m_delegate)
        m_delegate->userNotificationCenter_didDeliverNotification(this, notification);
}

bool UserNotificationCenter::present(const UserNotification &notification)
{
    if (m_recorder) {
        m_recorder->shown.append(notification);
        return true;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!m_listening) {
        m_listening = bus.connect(notificationsService, notificationsPath, notificationsService,
            QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    }
    QDBusInterface service(notificationsService, notificationsPath, notificationsService, bus);
    if (!service.isValid())
        return false;
    QStringList actions { defaultKey, QString() };
    if (notification.hasActionButton)
        actions << actionKey << notification.actionButtonTitle;
    QString body = notification.subtitle.trimmed();
    const QString informative = notification.informativeText.trimmed();
    if (!informative.isEmpty())
        body = body.isEmpty() ? informative : body + QLatin1Char('\n') + informative;
    const QDBusReply<uint> reply
        = service.call(QStringLiteral("Notify"), QCoreApplication::applicationName(), uint(0),
            QString(), notification.title, body, actions, QVariantMap(), int(-1));
    if (!reply.isValid())
        return false;
    m_desktopIds.insert(reply.value(), notification.identifier);
    return true;
}

void UserNotificationCenter::actionInvoked(uint id, const QString &key)
{
    const auto it = m_desktopIds.constFind(id);
    if (it == m_desktopIds.constEnd())
        return;
    notificationActivated(*it,
        key == actionKey ? UserNotification::ActionButtonClicked
                         : UserNotification::ContentsClicked);
}

void UserNotificationCenter::notificationActivated(
    const QString &identifier, UserNotification::ActivationType type)
{
    for (const UserNotification &delivered : std::as_const(m_delivered)) {
        if (delivered.identifier != identifier)
            continue;
        UserNotification activated = delivered;
        activated.activationType = type;
        if (m_delegate)
            m_delegate->userNotificationCenter_didActivateNotification(this, activated);
        return;
    }
}

void UserNotificationCenter::resetForTesting()
{
    m_delegate = nullptr;
    m_recorder = nullptr;
    m_scheduled.clear();
    m_delivered.clear();
    m_desktopIds.clear();
}

} // namespace platform
