#include "platform/StatusItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>
#include <atomic>

#include "platform/ImageView.h"

namespace platform {

namespace {
std::atomic<int> s_itemCount { 0 };
}

StatusItem *StatusItem::statusItemWithLength(double length)
{
    Q_UNUSED(length); // the tray gives every icon the same square place
    return new StatusItem;
}

StatusItem::StatusItem()
    : m_tray(new QSystemTrayIcon(this))
{
    ++s_itemCount;
    connect(m_tray, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                popUpMenu();
        });
}

StatusItem::~StatusItem()
{
    --s_itemCount;
}

bool StatusItem::isSystemTrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

int StatusItem::itemCount()
{
    return s_itemCount;
}

void StatusItem::setImageNamed(const QString &name)
{
    m_imageName = name;
    m_image = imageNamed(name);
    m_tray->setIcon(m_image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(m_image)));
    // The tray shows the item once it has something to show; a tray that appears later takes it.
    if (!m_image.isNull())
        m_tray->show();
}

void StatusItem::setMenu(QMenu *menu)
{
    m_menu = menu;
    m_tray->setContextMenu(menu);
}

bool StatusItem::isShown() const
{
    return m_tray->isVisible() && isSystemTrayAvailable();
}

QRect StatusItem::screenRect() const
{
    return isShown() ? m_tray->geometry() : QRect();
}

void StatusItem::popUpMenu()
{
    if (!m_menu)
        return;
    const QRect rect = screenRect();
    QPoint at = rect.isValid() ? rect.bottomLeft() + QPoint(0, 1) : QCursor::pos();
    // The menu stays on the screen: a tray at the bottom opens it upwards, one at the right edge
    // opens it leftwards.
    QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry();
        const QSize size = m_menu->sizeHint();
        if (at.y() + size.height() > area.bottom() + 1 && rect.isValid())
            at.setY(rect.top() - size.height());
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())));
    }
    m_menu->popup(at);
}

} // namespace platform
