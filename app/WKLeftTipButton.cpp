#include "app/WKLeftTipButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/Cursor.h"
#include "platform/ImageView.h"
#include "platform/NotificationCenter.h"

NotifyingButton::NotifyingButton(const Names &names, QWidget *parent)
    : QPushButton(parent)
    , nc(&platform::NotificationCenter::defaultCenter())
    , m_names(names)
{
    // A press comes from the mouse only, as on the Mac, where these buttons take no key focus.
    setFocusPolicy(Qt::NoFocus);
}

void NotifyingButton::setImageNamed(const QString &name)
{
    m_imageName = name;
    m_image = platform::imageNamed(name);
    updateGeometry();
    update();
}

bool NotifyingButton::event(QEvent *event)
{
    if (event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "imageName")
        setImageNamed(property("imageName").toString());
    return QPushButton::event(event);
}

QSize NotifyingButton::sizeHint() const
{
    if (!m_image.isNull())
        return m_image.deviceIndependentSize().toSize();
    return QPushButton::sizeHint();
}

void NotifyingButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    nc->post(pressedName(), this);
}

void NotifyingButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void NotifyingButton::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void NotifyingButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like the first.
    mousePressEvent(event);
}

void NotifyingButton::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
}

void NotifyingButton::keyReleaseEvent(QKeyEvent *event)
{
    event->ignore();
}

void NotifyingButton::enterEvent(QEnterEvent *event)
{
    Q_UNUSED(event);
    platform::setCursor(platform::CursorKind::PointingHand, this);
    nc->post(enteredName(), this);
}

void NotifyingButton::leaveEvent(QEvent *event)
{
    Q_UNUSED(event);
    platform::setCursor(platform::CursorKind::Arrow, this);
    nc->post(exitedName(), this);
}

void NotifyingButton::paintEvent(QPaintEvent *event)
{
    if (m_image.isNull()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF size = m_image.deviceIndependentSize();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(QRectF(rect()).center());
    painter.drawImage(target, m_image);
}

WKLeftTipButton::WKLeftTipButton(QWidget *parent)
    : NotifyingButton(
        { "WKLeftTipButtonMouseEntered", "WKLeftTipButtonMouseExited", "WKLeftButtonMouseDown" },
        parent)
{ }

JXLeftButton::JXLeftButton(QWidget *parent)
    : NotifyingButton(
        { "JXLeftButtonMouseEntered", "JXLeftButtonMouseExited", "JXLeftButtonMouseDown" }, parent)
{ }

JXTypeButton::JXTypeButton(QWidget *parent)
    : NotifyingButton(
        { "PBypeButtonMouseEntered", "PBypeButtonMouseExited", "PBypeButtonMouseDown" }, parent)
{ }
