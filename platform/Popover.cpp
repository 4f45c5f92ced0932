#include "platform/Popover.h"

#include <QBoxLayout>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

#include "platform/ViewController.h"
#include "platform/Window.h"

namespace platform {

class Popover::Window : public QWidget
{
public:
    Window(Popover *owner, bool transient)
        : QWidget(nullptr,
            transient ? Qt::Popup : (Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint))
        , m_owner(owner)
    {
        setAttribute(Qt::WA_DeleteOnClose, false);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        setObjectName(QStringLiteral("popoverWindow"));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Q_UNUSED(event);
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        if (m_owner)
            m_owner->didHide();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            hide();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    QPointer<Popover> m_owner;
};

Popover::Popover() = default;

Popover::~Popover()
{
    m_delegate = nullptr; // the view still goes home, but nobody is told
    if (m_window) {
        m_window->hide();
        delete m_window.data();
    }
}

void Popover::showRelativeToRect(const QRect &rect, QWidget *view, RectEdge preferredEdge)
{
    if (!view) {
        showRelativeToScreenRect(QRect(QCursor::pos(), QSize(1, 1)), preferredEdge);
        return;
    }
    showRelativeToScreenRect(QRect(view->mapToGlobal(rect.topLeft()), rect.size()), preferredEdge);
}

void Popover::showRelativeToScreenRect(const QRect &rect, RectEdge preferredEdge)
{
    if (!m_controller || isShown())
        return;
    QWidget *content = m_controller->view();
    if (!content)
        return;
    // A window that shows the view keeps it: that window is what the user asked for.
    QWidget *shownIn = content->window();
    if (shownIn != content && shownIn != m_window && shownIn->isVisible()) {
        makeKeyAndOrderFront(shownIn);
        return;
    }
    if (m_delegate)
        m_delegate->popoverWillShow(this);
    if (!m_window)
        m_window = new Window(this, m_behavior != ApplicationDefined);

    // Take the view from where it lives, to give it back on closing.
    m_content = content;
    m_contentHome = content->parentWidget();
    m_contentIndex = -1;
    if (m_contentHome && m_contentHome->layout())
        m_contentIndex = m_contentHome->layout()->indexOf(content);
    m_window->layout()->addWidget(content);
    content->show();
    m_homeWindow = m_contentHome ? m_contentHome->window() : nullptr;
    if (m_homeWindow)
        m_homeWindow->installEventFilter(this);

    m_window->adjustSize();
    QScreen *screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The whole screen: an anchor in a panel (the tray) lies outside the available area.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    m_window->move(popoverOrigin(rect, m_window->size(), preferredEdge, area));
    m_window->show();
    m_window->raise();
    if (m_delegate)
        m_delegate->popoverDidShow(this);
}

void Popover::close()
{
    if (m_window && m_window->isVisible())
        m_window->hide(); // didHide follows
}

QWidget *Popover::window() const
{
    return m_window.data();
}

bool Popover::isShown() const
{
    return m_window && m_window->isVisible();
}

void Popover::didHide()
{
    if (m_closing)
        return;
    m_closing = true;
    if (m_homeWindow)
        m_homeWindow->removeEventFilter(this);
    m_homeWindow = nullptr;
    if (m_delegate)
        m_delegate->popoverWillClose(this);
    if (m_content) {
        m_window->layout()->removeWidget(m_content);
        if (m_contentHome) {
            auto *box = qobject_cast<QBoxLayout *>(m_contentHome->layout());
            m_content->setParent(m_contentHome);
            if (box)
                box->insertWidget(m_contentIndex < 0 ? box->count() : m_contentIndex, m_content);
            else if (m_contentHome->layout())
                m_contentHome->layout()->addWidget(m_content);
            m_content->show();
        } else {
            m_content->setParent(nullptr);
            m_content->hide();
        }
    }
    m_content = nullptr;
    m_contentHome = nullptr;
    m_closing = false;
    if (m_delegate)
        m_delegate->popoverDidClose(this);
}

bool Popover::eventFilter(QObject *watched, QEvent *event)
{
    // The view's own window is shown: it takes its view back.
    if (watched == m_homeWindow && event->type() == QEvent::Show)
        close();
    return QObject::eventFilter(watched, event);
}

QPoint popoverOrigin(
    const QRect &anchor, const QSize &size, RectEdge preferredEdge, const QRect &screen)
{
    const int middleX = anchor.left() + anchor.width() / 2 - size.width() / 2;
    const int middleY = anchor.top() + anchor.height() / 2 - size.height() / 2;
    const auto above = [&] { return QPoint(middleX, anchor.top() - size.height()); };
    const auto below = [&] { return QPoint(middleX, anchor.top() + anchor.height()); };
    const auto left = [&] { return QPoint(anchor.left() - size.width(), middleY); };
    const auto right = [&] { return QPoint(anchor.left() + anchor.width(), middleY); };
    const auto fits = [&](const QPoint &origin) { return screen.contains(QRect(origin, size)); };

    QPoint first;
    QPoint second;
    switch (preferredEdge) {
    case RectEdge::MaxY:
        first = above();
        second = below();
        break;
    case RectEdge::MinY:
        first = below();
        second = above();
        break;
    case RectEdge::MinX:
        first = left();
        second = right();
        break;
    case RectEdge::MaxX:
        first = right();
        second = left();
        break;
    }
    // Where neither side fits, the side with more room.
    const auto room = [&](const QPoint &origin) {
        return QRect(origin, size).intersected(screen).width()
            * QRect(origin, size).intersected(screen).height();
    };
    QPoint origin = first;
    if (!fits(first) && (fits(second) || room(second) > room(first)))
        origin = second;
    origin.setX(std::clamp(
        origin.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    origin.setY(std::clamp(
        origin.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return origin;
}

} // namespace platform
