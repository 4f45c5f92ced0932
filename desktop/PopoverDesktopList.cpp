#include "app/PPopoverviewConterller.h"

#include "platform/NotificationCenter.h"

// The desktop list's answers to the popover's type buttons, and to the reject buttons that no
// button posts; each press names its button as the notification's object.

void PPopoverviewConterller::PBypeButtonMouseEnteredHandle(
    const platform::Notification &notification)
{
    Q_UNUSED(notification);
}

void PPopoverviewConterller::PBypeButtonMouseExitedHandle(
    const platform::Notification &notification)
{
    Q_UNUSED(notification);
}

void PPopoverviewConterller::PBypeButtonMouseDownHandle(const platform::Notification &notification)
{
    // The kind, tidy-now, refresh and settings buttons answer here with the desktop list.
    Q_UNUSED(notification);
}

void PPopoverviewConterller::WKRejectButtonMouseEnteredHandle(
    const platform::Notification &notification)
{
    Q_UNUSED(notification);
}

void PPopoverviewConterller::WKRejectButtonMouseExitedHandle(
    const platform::Notification &notification)
{
    Q_UNUSED(notification);
}

void PPopoverviewConterller::WKRejectButtonMouseDownHandle(
    const platform::Notification &notification)
{
    Q_UNUSED(notification);
}
