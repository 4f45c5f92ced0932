#include <algorithm>

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>

#include "app/AppDelegate.h"
#include "platform/Popover.h"
#include "platform/StatusItem.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestEnvironment.h"

using testsupport::AppHarness;
using testsupport::TempMacRoot;

namespace {
const char *const kUnderTrayHost = "--under-tray-host";

QAction *menuAction(QMenu *menu, const char *name)
{
    const QList<QAction *> actions = menu->actions();
    const auto it = std::find_if(actions.begin(), actions.end(),
        [name](QAction *action) { return action->objectName() == QLatin1String(name); });
    return it == actions.end() ? nullptr : *it;
}
} // namespace

// Dovrel with a real system tray: the program runs again under a virtual X server with a tray
// host, and there the status item shows in the tray, its menu opens from it, and the main window
// stays hidden. The screen is saved as build/screens/tray.png.
class TestTrayScreens : public QObject
{
    Q_OBJECT

public:
    bool underTrayHost = false;

private Q_SLOTS:
    void statusItemShowsInARealTray()
    {
        if (!underTrayHost) {
            const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
            if (xvfb.isEmpty()
                || QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
                QSKIP("xvfb-run or trayer is missing: the offscreen renders stand in");
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(xvfb,
                { QStringLiteral("-a"), QStringLiteral("-s"),
                    QStringLiteral("-screen 0 1024x640x24"),
                    QCoreApplication::applicationFilePath(), QLatin1String(kUnderTrayHost) });
            QVERIFY(child.waitForFinished(240000));
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            return;
        }

        QProcess tray;
        tray.start(QStringLiteral("trayer"),
            { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--SetDockType"),
                QStringLiteral("true") });
        QVERIFY(tray.waitForStarted());
        QVERIFY(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 30000));

        {
            TempMacRoot root;
            AppHarness harness;
            QVERIFY(harness.launch());
            AppDelegate *app = harness.app();
            QVERIFY(app->_statusItem->isShown());
            QVERIFY(!app->window()->isVisible());
            // The tray host docks at the top right; the place is known once it has embedded the
            // icon.
            QTRY_VERIFY_WITH_TIMEOUT(app->_statusItem->screenRect().left() > 512, 20000);

            app->_statusItem->popUpMenu();
            QTRY_VERIFY(app->baMenu->isVisible());
            QTest::qWait(500); // let the tray and the menu paint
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
            QTest::qWait(500);
            QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(
                testsupport::screensDir() + QStringLiteral("/tray-popover.png")));
            app->thePopover->close();

            // Open Dovrel, the menu's first item, is the way to the main window: it comes
            // centred the first time.
            QAction *open = app->baMenu->actions().value(0);
            QCOMPARE(open, menuAction(app->baMenu, "actionShowMain"));
            QCOMPARE(open->text(), QStringLiteral("Open Dovrel"));
            open->trigger();
            QTRY_VERIFY(app->window()->isVisible());
            const QRect area = app->window()->screen()->availableGeometry();
            QTRY_VERIFY(
                (app->window()->frameGeometry().center() - area.center()).manhattanLength() <= 40);
        }
        tray.terminate();
        tray.waitForFinished(5000);
    }
};

int main(int argc, char **argv)
{
    testsupport::prepareTestProcess();
    const bool underTrayHost = argc > 1 && qstrcmp(argv[argc - 1], kUnderTrayHost) == 0;
    if (underTrayHost) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        --argc;
    }
    QApplication app(argc, argv);
    TestTrayScreens tc;
    tc.underTrayHost = underTrayHost;
    return QTest::qExec(&tc, argc, argv);
}

#include "TestTrayScreens.moc"
