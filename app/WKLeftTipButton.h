#pragma once

#include <QPushButton>

// The custom buttons fire no action: a press posts a notification whose object is the button, and
// the controller that owns the button compares that object with its outlets.
class WKLeftTipButton : public QPushButton
{
    Q_OBJECT
public:
    explicit WKLeftTipButton(QWidget *parent = nullptr);

protected:
    explicit WKLeftTipButton(const QString &notificationName, QWidget *parent);
};

class JXLeftButton : public WKLeftTipButton
{
    Q_OBJECT
public:
    explicit JXLeftButton(QWidget *parent = nullptr);
};

class PBypeButton : public WKLeftTipButton
{
    Q_OBJECT
public:
    explicit PBypeButton(QWidget *parent = nullptr);
};
