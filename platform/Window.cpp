#include "platform/Window.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "platform/Application.h"

namespace platform {

namespace {

class CloseFilter : public QObject
{
public:
    CloseFilter(QWidget *window, WindowDelegate *delegate)
        : QObject(window)
        , m_delegate(delegate)
    {
        setObjectName(QStringLiteral("windowDelegateFilter"));
        window->installEventFilter(this);
    }

    WindowDelegate *m_delegate;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close || !m_delegate)
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (m_delegate->windowShouldClose(window))
            return false;
        event->ignore();
        return true;
    }
};

} // namespace

void setWindowDelegate(QWidget *window, WindowDelegate *delegate)
{
    if (!window)
        return;
    auto *filter = window->findChild<CloseFilter *>(
        QStringLiteral("windowDelegateFilter"), Qt::FindDirectChildrenOnly);
    if (!filter && delegate)
        filter = new CloseFilter(window, delegate);
    if (filter)
        filter->m_delegate = delegate;
}

namespace {

// Shows the window, out of the dock when it was minimised, and puts it above the others.
void showInFront(QWidget *window)
{
    Application::shared().applyPolicyToWindow(window);
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
}

} // namespace

void makeKeyAndOrderFront(QWidget *window)
{
    if (!window)
        return;
    showInFront(window);
    window->activateWindow();
}

void orderFront(QWidget *window)
{
    if (window)
        showInFront(window);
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
    // A window that was never shown nor sized takes its layout's size only when it is shown:
    // it is placed at that size, as showing it would give it.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

bool isVisible(const QWidget *window)
{
    return window && window->isVisible();
}

void beginSheet(QWidget *sheet, QWidget *parent)
{
    if (!sheet)
        return;
    if (!parent) {
        makeKeyAndOrderFront(sheet);
        return;
    }
    QWidget *window = parent->window();
    if (sheet->parentWidget() != window) {
        const QString title = sheet->windowTitle();
        sheet->setParent(window, Qt::Dialog);
        sheet->setWindowTitle(title);
    }
    sheet->setWindowModality(Qt::WindowModal);
    sheet->adjustSize();
    const QRect frame = window->geometry();
    sheet->move(frame.left() + (frame.width() - sheet->width()) / 2, frame.top());
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

QWidget *sheetParent(const QWidget *sheet)
{
    if (!sheet || !sheet->isWindow())
        return nullptr;
    return sheet->windowModality() == Qt::WindowModal ? sheet->parentWidget() : nullptr;
}

namespace {
QPointer<QEventLoop> modalLoop;
}

int runModalForWindow(QWidget *window)
{
    if (!window)
        return 0;
    const Qt::WindowModality previous = window->windowModality();
    if (!window->isVisible())
        window->setWindowModality(Qt::ApplicationModal);
    makeKeyAndOrderFront(window);
    QEventLoop loop;
    QPointer<QEventLoop> outer = modalLoop;
    modalLoop = &loop;
    const int code = loop.exec();
    modalLoop = outer;
    if (window->windowModality() != previous && !window->isVisible())
        window->setWindowModality(previous);
    return code;
}

void stopModal()
{
    stopModalWithCode(0);
}

void stopModalWithCode(int code)
{
    if (modalLoop)
        modalLoop->exit(code);
}

bool isRunningModal()
{
    return !modalLoop.isNull();
}

} // namespace platform
