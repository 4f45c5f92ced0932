#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace platform {

// A notification for the user: the desktop shows it outside the program's windows.
struct UserNotification
{
    enum ActivationType {
        None = 0,
        ContentsClicked = 1,
        ActionButtonClicked = 2,
        Replied = 3,
        AdditionalActionClicked = 4
    };

    QString title;
    QString subtitle;
    QString informativeText;
    QString identifier;
    bool hasActionButton = true;
    QString actionButtonTitle = QStringLiteral("Show");
    QString otherButtonTitle = QStringLiteral("Close");
    std::optional<QDateTime> deliveryDate; // none: delivered when scheduled
    ActivationType activationType = None; // set when the user has acted on it
};

class UserNotificationCenter;

// What the centre tells its delegate; every operation runs on the main thread.
class UserNotificationCenterDelegate
{
public:
    virtual ~UserNotificationCenterDelegate() = default;
    virtual void userNotificationCenter_didDeliverNotification(
        UserNotificationCenter *center, const UserNotification &notification)
    {
        Q_UNUSED(center);
        Q_UNUSED(notification);
    }
    virtual void userNotificationCenter_didActivateNotification(
        UserNotificationCenter *center, const UserNotification &notification)
    {
        Q_UNUSED(center);
        Q_UNUSED(notification);
    }
    // Asked only while the program is the active application: NO keeps the notification from
    // being shown (it still counts as delivered).
    virtual bool userNotificationCenter_shouldPresentNotification(
        UserNotificationCenter *center, const UserNotification &notification)
    {
        Q_UNUSED(center);
        Q_UNUSED(notification);
        return false;
    }
};

// The default user-notification centre, over the desktop's notification service
// (org.freedesktop.Notifications on the session bus). Without a session bus or a notification
// service nothing is shown, and the notification is still delivered. Main thread only.
class UserNotificationCenter : public QObject
{
    Q_OBJECT
public:
    static UserNotificationCenter &defaultUserNotificationCenter();

    UserNotificationCenterDelegate *delegate() const { return m_delegate; }
    void setDelegate(UserNotificationCenterDelegate *delegate) { m_delegate = delegate; }

    // Waiting for their delivery date.
    QList<UserNotification> scheduledNotifications() const { return m_scheduled; }
    // Delivers from the event loop at the delivery date: soon when it has none or it has passed.
    void scheduleNotification(const UserNotification &notification);
    // Removes every scheduled notification with that identifier.
    void removeScheduledNotification(const UserNotification &notification);
    void deliverNotification(const UserNotification &notification);
    QList<UserNotification> deliveredNotifications() const { return m_delivered; }

    // While a recorder is set, a notification that would be shown is recorded instead of being
    // sent to the desktop.
    struct Recorder
    {
        QList<UserNotification> shown;
    };
    void setRecorder(Recorder *recorder) { m_recorder = recorder; }

    // What the desktop reports when the user clicks a delivered notification or one of its
    // buttons (tests send it directly).
    void notificationActivated(const QString &identifier, UserNotification::ActivationType type);

    void resetForTesting();

private Q_SLOTS:
    void actionInvoked(uint id, const QString &actionKey);

private:
    UserNotificationCenter();
    bool present(const UserNotification &notification);
    void deliverScheduled(const QString &identifier);

    UserNotificationCenterDelegate *m_delegate = nullptr;
    Recorder *m_recorder = nullptr;
    QList<UserNotification> m_scheduled;
    QList<UserNotification> m_delivered;
    QHash<uint, QString> m_desktopIds; // the service's id -> our identifier
    bool m_listening = false;
};

} // namespace platform
