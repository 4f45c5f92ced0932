#pragma once

#include <QImage>
#include <QPushButton>
#include <QString>

namespace platform {
class NotificationCenter;
}

// The custom buttons fire no action. A press of the left mouse button posts the class's press
// notification on the default centre with the button as its object, and does nothing else: the
// button does not highlight, track the mouse or change state, and an action that the interface file
// connects to it is never sent. Entering the button sets the pointing-hand cursor and posts the
// entry notification; leaving it sets the arrow and posts the exit notification. The controller
// that owns a button compares the notification's object with its outlets.
//
// A button shows the image last set by name when that image exists, else its title.
class NotifyingButton : public QPushButton
{
    Q_OBJECT
public:
    struct Names
    {
        const char *entered;
        const char *exited;
        const char *pressed;
    };

    QString enteredName() const { return QLatin1String(m_names.entered); }
    QString exitedName() const { return QLatin1String(m_names.exited); }
    QString pressedName() const { return QLatin1String(m_names.pressed); }

    // The image from the bundle's resources by file name ("connectnombtn.png"); a missing one shows
    // the title.
    void setImageNamed(const QString &name);
    QString imageName() const { return m_imageName; }
    QImage image() const { return m_image; }

    QSize sizeHint() const override;

    platform::NotificationCenter *nc = nullptr;

protected:
    NotifyingButton(const Names &names, QWidget *parent);

    // The interface file names a button's first image in its dynamic property `imageName`.
    bool event(QEvent *event) override;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Names m_names;
    QString m_imageName;
    QImage m_image;
};

// The buttons of the cookie sources, the connect window, the guide, the Full Disk Access hint and
// the protection lists.
class WKLeftTipButton : public NotifyingButton
{
    Q_OBJECT
public:
    explicit WKLeftTipButton(QWidget *parent = nullptr);
};

// The category buttons of the image browser.
class JXLeftButton : public NotifyingButton
{
    Q_OBJECT
public:
    explicit JXLeftButton(QWidget *parent = nullptr);
};

// The popover's kind, tidy-now, refresh and settings buttons; their notifications begin with PBype.
class JXTypeButton : public NotifyingButton
{
    Q_OBJECT
public:
    explicit JXTypeButton(QWidget *parent = nullptr);
};
