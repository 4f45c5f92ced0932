// The application object's part of the automatic emptying: the repeating check, the emptying it
// starts, the settings window and the notifications.
#include "app/AppDelegate.h"

#include <chrono>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/AppSettings.h"
#include "app/PPopoverviewConterller.h"
#include "autoempty/AutomaticEmptying.h"
#include "autoempty/StorageThreshold.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/SizeText.h"
#include "platform/Window.h"
#include "trash/ForcedEmptying.h"
#include "trash/ProtectionLists.h"

namespace {
const QString lastCleanDateKey = QStringLiteral("LastCleanDate");
const QString lastCleanSizeKey = QStringLiteral("LastsCleanTrashData");
const QString emptyTrashNotification = QStringLiteral("EmptyTrashNow");

// Whether an application-modal alert or window is up. Its event loop would fire the timers; on
// the Mac a modal alert holds them until it has been answered.
bool modalAlertIsUp()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal->windowModality() == Qt::ApplicationModal;
}
} // namespace

void AppDelegate::CleanUpTimer_hander(QObject *timer)
{
    Q_UNUSED(timer);
    // A check that comes while a modal alert is up runs once that alert has been answered; two
    // that come meanwhile run as one.
    if (modalAlertIsUp()) {
        const QString name = QStringLiteral("senvikCheckAfterModal");
        auto *retry = findChild<QTimer *>(name, Qt::FindDirectChildrenOnly);
        if (!retry) {
            retry = new QTimer(this);
            retry->setObjectName(name);
            retry->setSingleShot(true);
            retry->setInterval(std::chrono::milliseconds(500));
            connect(retry, &QTimer::timeout, this, [this] { CleanUpTimer_hander(nullptr); });
        }
        retry->start();
        return;
    }
    // An emptying records itself once it has ended, with what it removed (recordEmptying):
    // nothing is recorded before, so that a refused warning, or a run that empties nothing,
    // leaves the last emptying as it was.
    if (thePopViewController && thePopViewController->BCheckStorage()
        && getTrashFileSize() >= storageThresholdSetting())
        removeAllTrashFile();
    // An emptying the size test has just started empties what the schedule would: it counts as
    // the last one.
    if (thePopViewController && thePopViewController->BCheckDate() && !isForcedEmptyingRunning()) {
        const QString title = thePopViewController->getTimeFrequency();
        const QDateTime last = platform::Defaults::standard().dateForKey(lastCleanDateKey);
        if (scheduleIsDue(title, last, platform::currentDate()))
            removeAllTrashFile();
    }
    showLastEmptying();
}

void AppDelegate::removeAllTrashFile()
{
    platform::Defaults &defaults = platform::Defaults::standard();
    if (isForcedEmptyingRunning()) {
        logEmptyingAlreadyRunning();
        return;
    }
    if (yesNoSetting(defaults, QStringLiteral("BShowWarning"))) {
        if (!confirmEmptyTrash(
                QStringLiteral("Are you sure you want to remove all items in the Trash ?")))
            return;
        // The alert ran the event loop: an emptying may have started meanwhile. The user who
        // said yes is told.
        if (isForcedEmptyingRunning()) {
            logEmptyingAlreadyRunning();
            showEmptyingAlreadyRunning();
            return;
        }
    }
    startForcedEmptying(currentProtectionLists(), true);
}

void AppDelegate::recordEmptying(const QDateTime &began, quint64 removed)
{
    platform::Defaults &defaults = platform::Defaults::standard();
    defaults.setObject(began, lastCleanDateKey);
    defaults.setObject(platform::sizeTextString(removed), lastCleanSizeKey);
    defaults.synchronize();
    showLastEmptying();
}

void AppDelegate::ShowSenvik(QObject *sender)
{
    Q_UNUSED(sender);
    platform::Application::shared().activateIgnoringOtherApps(true);
    showLastEmptying();
    if (platform::isVisible(senvikWindow))
        platform::orderOut(senvikWindow);
    else
        platform::makeKeyAndOrderFront(senvikWindow);
}

void AppDelegate::StartShowNotify()
{
    platform::UserNotificationCenter &center
        = platform::UserNotificationCenter::defaultUserNotificationCenter();
    platform::UserNotification old;
    old.identifier = emptyTrashNotification;
    center.removeScheduledNotification(old);

    platform::UserNotification notification;
    notification.title = QStringLiteral("Start to empty Trash now");
    notification.subtitle = QStringLiteral(" ");
    notification.informativeText = QStringLiteral(" ");
    notification.identifier = QStringLiteral("EmptyTrashNow3");
    notification.hasActionButton = true;
    notification.actionButtonTitle = QStringLiteral("OK");
    notification.otherButtonTitle = QStringLiteral("Later");
    center.scheduleNotification(notification);
    center.setDelegate(this);
}

void AppDelegate::userNotificationCenter_didDeliverNotification(
    platform::UserNotificationCenter *center, const platform::UserNotification &notification)
{
    Q_UNUSED(center);
    Q_UNUSED(notification);
    platform::log(QStringLiteral("The notification was delivered"));
}

void AppDelegate::userNotificationCenter_didActivateNotification(
    platform::UserNotificationCenter *center, const platform::UserNotification &notification)
{
    Q_UNUSED(center);
    platform::log(QStringLiteral("The user clicked the notification"));
    // The log line the action button has always written; kept as it is.
    if (notification.activationType == platform::UserNotification::ActionButtonClicked)
        platform::log(QStringLiteral("dsfasdfsd"));
}

bool AppDelegate::userNotificationCenter_shouldPresentNotification(
    platform::UserNotificationCenter *center, const platform::UserNotification &notification)
{
    Q_UNUSED(center);
    Q_UNUSED(notification);
    return false;
}

void AppDelegate::showLastEmptying()
{
    const platform::Defaults &defaults = platform::Defaults::standard();
    const QVariant last = defaults.objectForKey(lastCleanDateKey);
    if (!last.isValid() || !thePopViewController)
        return;
    thePopViewController->ShowLastCleanUpInfo_FileDate(
        defaults.objectForKey(lastCleanSizeKey), lastCleanDateText(last.toDateTime()));
}
