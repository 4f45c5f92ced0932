#include "app/AppDelegate.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>

#include "app/AppSettings.h"
#include "app/PPopoverviewConterller.h"
#include "app/ServerHost.h"
#include "platform/Application.h"
#include "platform/Appearance.h"
#include "platform/StatusItem.h"
#include "platform/Window.h"
#include "platform/Workspace.h"

namespace {

QString statusImageName(bool dark)
{
    return dark ? QStringLiteral("darkbannerIcon.png") : QStringLiteral("bannerIcon.png");
}

} // namespace

void AppDelegate::initStateBannerView()
{
    if (!_statusItem)
        _statusItem.reset(
            platform::StatusItem::statusItemWithLength(platform::StatusItem::VariableLength));
    _statusItem->setImageNamed(statusImageName(platform::isDarkAppearance()));
    _statusItem->setHighlightMode(true);
    _statusItem->setMenu(baMenu);
}

void AppDelegate::showMainWindowInPlaceOfStatusItem()
{
    if (!m_window || (_statusItem && _statusItem->isShown()))
        return;
    if (baMenu && m_window->layout() && !m_window->layout()->menuBar()) {
        auto *bar = new QMenuBar(m_window);
        bar->setObjectName(QStringLiteral("statusMenuBar"));
        bar->addMenu(baMenu);
        m_window->layout()->setMenuBar(bar);
    }
    m_window->adjustSize();
    platform::center(m_window);
    platform::makeKeyAndOrderFront(m_window);
}

void AppDelegate::showMainWindow(QObject *sender)
{
    Q_UNUSED(sender);
    if (!m_window)
        return;
    // Centred the first time; later it comes back where the user left it.
    if (!m_window->isVisible() && !m_window->testAttribute(Qt::WA_Moved))
        platform::center(m_window);
    platform::Application::shared().activateIgnoringOtherApps(true);
    platform::makeKeyAndOrderFront(m_window);
}

bool AppDelegate::applicationShouldHandleReopen_hasVisibleWindows(QObject *application, bool flag)
{
    Q_UNUSED(application);
    Q_UNUSED(flag);
    showMainWindow(nullptr);
    return true;
}

void AppDelegate::BMakeModeTimer_hander(QObject *timer)
{
    Q_UNUSED(timer);
    if (!isCheckBoxOn(autoCleanupSelectBtn) || !_statusItem)
        return;
    const bool dark = platform::isDarkAppearance();
    if (dark == isDarkMode)
        return;
    _statusItem->setImageNamed(statusImageName(dark));
    isDarkMode = dark;
}

void AppDelegate::ClickStateBanner(QObject *sender)
{
    if (!thePopover) {
        thePopover = new platform::Popover;
        thePopover->setContentViewController(thePopViewController);
        thePopover->setAnimates(true);
        thePopover->setDelegate(this);
        thePopover->setBehavior(platform::Popover::Transient);
    }
    if (auto *view = qobject_cast<QWidget *>(sender)) {
        thePopover->showRelativeToRect(view->rect(), view, platform::RectEdge::MaxY);
        return;
    }
    // A menu item opens it beside the status item, or beside the pointer where the tray is not
    // known.
    const QRect place = _statusItem ? _statusItem->screenRect() : QRect();
    if (place.isValid())
        thePopover->showRelativeToScreenRect(place, platform::RectEdge::MaxY);
    else
        thePopover->showRelativeToRect(QRect(), nullptr, platform::RectEdge::MaxY);
}

void AppDelegate::popoverWillShow(platform::Popover *popover)
{
    Q_UNUSED(popover);
}

void AppDelegate::popoverDidShow(platform::Popover *popover)
{
    Q_UNUSED(popover);
}

void AppDelegate::popoverWillClose(platform::Popover *popover)
{
    Q_UNUSED(popover);
}

void AppDelegate::popoverDidClose(platform::Popover *popover)
{
    // The next ClickStateBanner makes a new popover; this one goes once its close has returned.
    if (popover)
        popover->deleteLater();
    thePopover = nullptr;
}

QWidget *AppDelegate::detachableWindowForPopover(platform::Popover *popover)
{
    Q_UNUSED(popover);
    return nullptr;
}

bool AppDelegate::windowShouldClose(QWidget *window)
{
    platform::orderOut(window);
    // Without a status item the main window is the only way back in: closing it quits.
    if (window == m_window && !(_statusItem && _statusItem->isShown()))
        platform::Application::shared().terminate(this);
    return false;
}

void AppDelegate::ClickHelp(QObject *sender)
{
    Q_UNUSED(sender);
    platform::Workspace::shared().openURL(
        platform::makerServerURL(QStringLiteral("/guide/how-to-use-Dovrel.html")));
}

void AppDelegate::ActAboutAction(QObject *sender)
{
    Q_UNUSED(sender);
    if (!aboutWindow)
        return;
    platform::Application::shared().activateIgnoringOtherApps(true);
    // Centred when it comes; one already open comes forward where it is.
    if (!aboutWindow->isVisible())
        platform::center(aboutWindow);
    platform::makeKeyAndOrderFront(aboutWindow);
}

void AppDelegate::ClickShowPereferenceWindow(QObject *sender)
{
    Q_UNUSED(sender);
    if (!perfereceWindow)
        return;
    // A hidden window is shown without taking the focus; one already open, perhaps covered,
    // comes forward and becomes the active window.
    if (perfereceWindow->isVisible())
        platform::makeKeyAndOrderFront(perfereceWindow);
    else
        platform::orderFront(perfereceWindow);
}

void AppDelegate::tableView_willDisplayCell_forTableColumn_row(platform::TableView *tableView,
    platform::TableCellView &cell, const QString &column, qsizetype row)
{
    Q_UNUSED(tableView);
    Q_UNUSED(column);
    QFont font(QStringLiteral("Lucida Grande"));
    font.setPointSizeF(11.0);
    cell.font = font;
    if (row >= 0)
        cell.textColor = QColor::fromRgbF(161.0f / 255.0f, 169.0f / 255.0f, 186.0f / 255.0f, 1.0f);
}
