#include <algorithm>

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

#include "app/AppDelegate.h"
#include "app/WKCustomeWindow.h"
#include "platform/Application.h"
#include "platform/Popover.h"
#include "platform/StatusItem.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowScreens.h"
#include "tests/support/XDisplay.h"

using testsupport::AppHarness;
using testsupport::isViewable;
using testsupport::parentWindow;
using testsupport::TempMacRoot;
using testsupport::windowPid;

namespace {
const char *const kUnderTrayHost = "--under-tray-host";

QAction *menuAction(QMenu *menu, const char *name)
{
    const QList<QAction *> actions = menu->actions();
    const auto it = std::find_if(actions.begin(), actions.end(),
        [name](QAction *action) { return action->objectName() == QLatin1String(name); });
    return it == actions.end() ? nullptr : *it;
}

// The window Qt shows the tray icon in; null until there is one.
QWidget *trayIconWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto icon = std::find_if(windows.begin(), windows.end(),
        [](QWidget *w) { return w->objectName() == QLatin1String("QSystemTrayIconSys"); });
    return icon == windows.end() ? nullptr : *icon;
}

// Whether the tray icon's window is shown inside the window tree of the tray host that runs as
// process hostPid: viewable, below one of the host's own windows.
bool trayHostShowsTheIcon(qint64 hostPid)
{
    // Everything this program asked of the X server has reached it before xwininfo asks.
    QCoreApplication::processEvents();
    QGuiApplication::sync();
    QWidget *icon = trayIconWindow();
    if (!icon || !icon->testAttribute(Qt::WA_WState_Created) || !isViewable(icon->winId()))
        return false;
    for (WId up = parentWindow(icon->winId()); up != 0; up = parentWindow(up)) {
        if (windowPid(up) == hostPid)
            return true;
    }
    return false;
}

// Whether the screen shows the widget as it draws itself, so that a grab of the screen has it
// painted: nearly all of its opaque pixels are on the screen where the widget is.
bool screenShows(QWidget *widget)
{
    QCoreApplication::processEvents();
    QGuiApplication::sync();
    const QImage drawn = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect place(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    if (drawn.size() != shown.size())
        return false;
    qint64 opaque = 0;
    qint64 same = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb pixel = drawn.pixel(x, y);
            if (qAlpha(pixel) != 255)
                continue;
            ++opaque;
            same += (pixel | 0xff000000) == (shown.pixel(x, y) | 0xff000000);
        }
    }
    return opaque > 0 && same >= opaque * 95 / 100;
}
} // namespace

// Dovrel with a real system tray: each test runs again in a child under a virtual X server with a
// tray host, and there the status item shows in the tray, its menu opens from it, and the main
// window stays hidden. The screens are saved as build/screens/tray.png and tray-popover.png.
class TestTrayScreens : public QObject
{
    Q_OBJECT

public:
    bool underTrayHost = false;

private:
    // Runs the current test function in a child under a virtual X server, with a tray host.
    void runUnderTrayHost()
    {
        const QString missing = testsupport::missingProgram({ QStringLiteral("xvfb-run"),
            QStringLiteral("trayer"), QStringLiteral("xwininfo"), QStringLiteral("xprop") });
        if (!missing.isEmpty())
            QSKIP(qPrintable(
                missing + QStringLiteral(" is missing: the offscreen renders stand in")));
        QVERIFY(testsupport::rerunUnderVirtualDisplay(kUnderTrayHost));
    }

    QProcess m_tray;

private Q_SLOTS:
    void init()
    {
        if (!underTrayHost)
            return;
        m_tray.start(QStringLiteral("trayer"),
            { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--SetDockType"),
                QStringLiteral("true") });
        QVERIFY(m_tray.waitForStarted());
        QVERIFY(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 30000));
    }

    void cleanup() { testsupport::endProgram(m_tray); }

    void statusItemShowsInARealTray()
    {
        if (!underTrayHost) {
            runUnderTrayHost();
            return;
        }
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        QVERIFY(app->_statusItem->isShown());
        QVERIFY(!app->window()->isVisible());
        // The tray host docks at the top right; the place is known once it has embedded the icon.
        QTRY_VERIFY_WITH_TIMEOUT(app->_statusItem->screenRect().left() > 512, 20000);
        QTRY_VERIFY(trayHostShowsTheIcon(m_tray.processId()));

        app->_statusItem->popUpMenu();
        QTRY_VERIFY(app->baMenu->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(screenShows(trayIconWindow()) && screenShows(app->baMenu), 20000);
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        QVERIFY(screen.save(testsupport::screensDir() + QStringLiteral("/tray.png")));
        app->baMenu->hide();

        // The menu's Quick Settings opens the popover below the icon.
        app->ClickStateBanner(menuAction(app->baMenu, "actionStatusPopover"));
        QTRY_VERIFY(app->thePopover && app->thePopover->isShown());
        QVERIFY2(app->thePopover->window()->y() >= app->_statusItem->screenRect().bottom(),
            qPrintable(QStringLiteral("%1,%2 %3x%4 tray %5,%6")
                           .arg(app->thePopover->window()->x())
                           .arg(app->thePopover->window()->y())
                           .arg(app->thePopover->window()->width())
                           .arg(app->thePopover->window()->height())
                           .arg(app->_statusItem->screenRect().x())
                           .arg(app->_statusItem->screenRect().bottom())));
        QTRY_VERIFY_WITH_TIMEOUT(screenShows(app->thePopover->window()), 20000);
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(
            testsupport::screensDir() + QStringLiteral("/tray-popover.png")));
        app->thePopover->close();

        // Open Dovrel, the menu's first item, is the way to the main window: it comes centred the
        // first time.
        QAction *open = app->baMenu->actions().value(0);
        QCOMPARE(open, menuAction(app->baMenu, "actionShowMain"));
        QCOMPARE(open->text(), QStringLiteral("Open Dovrel"));
        open->trigger();
        QTRY_VERIFY(app->window()->isVisible());
        const QRect area = app->window()->screen()->availableGeometry();
        QTRY_VERIFY(
            (app->window()->frameGeometry().center() - area.center()).manhattanLength() <= 40);
        // At the size it comes with, every button of it is whole.
        QCOMPARE(testsupport::controlsNotShownWhole(app->window()), QStringList());
    }

    // Hide Dock Icon keeps Dovrel's own windows out of the task bar and leaves the tray icon in
    // the tray, through which the windows are still reached.
    void hidingTheDockIconLeavesTheIconInTheTray()
    {
        if (!underTrayHost) {
            runUnderTrayHost();
            return;
        }
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        QTRY_VERIFY_WITH_TIMEOUT(trayHostShowsTheIcon(m_tray.processId()), 20000);

        app->HideAppIConDockAction(menuAction(app->baMenu, "actionHideDock"));
        QCOMPARE(platform::Application::shared().activationPolicy(),
            platform::ActivationPolicy::Accessory);
        QVERIFY(app->guideWindow->windowFlags().testFlag(Qt::Tool));
        QVERIFY(trayHostShowsTheIcon(m_tray.processId()));

        menuAction(app->baMenu, "actionShowMain")->trigger();
        QTRY_VERIFY(app->window()->isVisible());
        QVERIFY(app->window()->windowFlags().testFlag(Qt::Tool));
        QTRY_VERIFY(isViewable(app->window()->winId()));
        QVERIFY(trayHostShowsTheIcon(m_tray.processId()));
    }
};

int main(int argc, char **argv)
{
    testsupport::prepareTestProcess();
    const bool underTrayHost = testsupport::startedUnderVirtualDisplay(argc, argv, kUnderTrayHost);
    QApplication app(argc, argv);
    TestTrayScreens tc;
    tc.underTrayHost = underTrayHost;
    return QTest::qExec(&tc, argc, argv);
}

#include "TestTrayScreens.moc"
