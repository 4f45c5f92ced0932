#include "app/WKLeftTipButton.h"

#include "platform/NotificationCenter.h"

WKLeftTipButton::WKLeftTipButton(QWidget *parent)
    : WKLeftTipButton(QStringLiteral("WKLeftButtonMouseDown"), parent)
{ }

WKLeftTipButton::WKLeftTipButton(const QString &notificationName, QWidget *parent)
    : QPushButton(parent)
{
    connect(this, &QPushButton::pressed, this, [this, notificationName] {
        platform::NotificationCenter::defaultCenter().post(notificationName, this);
    });
}

JXLeftButton::JXLeftButton(QWidget *parent)
    : WKLeftTipButton(QStringLiteral("JXLeftButtonMouseDown"), parent)
{ }

PBypeButton::PBypeButton(QWidget *parent)
    : WKLeftTipButton(QStringLiteral("PBypeButtonMouseDown"), parent)
{ }
