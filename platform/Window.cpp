#include "platform/Window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/Application.h"

namespace platform {

void makeKeyAndOrderFront(QWidget *window)
{
    if (!window)
        return;
    Application::shared().applyPolicyToWindow(window);
    window->show();
    window->raise();
    window->activateWindow();
}

void orderOut(QWidget *window)
{
    if (window)
        window->hide();
}

void center(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

bool isVisible(const QWidget *window)
{
    return window && window->isVisible();
}

} // namespace platform
