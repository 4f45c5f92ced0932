#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/AppDelegate.h"
#include "app/PPopoverviewConterller.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "platform/OpenPanel.h"
#include "platform/Popover.h"
#include "platform/StatusItem.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestEnvironment.h"

using testsupport::AppHarness;
using testsupport::TempMacRoot;

namespace {

void setInterfaceStyle(const QString &style)
{
    platform::Defaults &global = platform::Defaults::global();
    global.setObject(
        style.isEmpty() ? QVariant() : QVariant(style), QStringLiteral("AppleInterfaceStyle"));
    global.synchronize();
}

} // namespace

class TestStatusItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The desktop's own portal, if this machine has one, stays out of the tests.
        platform::setPortalAppearanceForTesting([] { return std::nullopt; });
    }
    void cleanup() { platform::setPortalAppearanceForTesting(nullptr); }

    void statusItemShowsTheMenuAndTheIconOfTheAppearance()
    {
        TempMacRoot root;
        AppHarness harness;
        setInterfaceStyle(QStringLiteral("Dark"));
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        QVERIFY(app->_statusItem);
        QCOMPARE(platform::StatusItem::itemCount(), 1);
        QCOMPARE(app->_statusItem->menu(), app->baMenu);
        QVERIFY(app->_statusItem->highlightMode());
        QCOMPARE(app->_statusItem->imageName(), QStringLiteral("darkbannerIcon.png"));
        QVERIFY(!app->_statusItem->image().isNull());
        QVERIFY(app->isDarkMode);

        // Choosing a folder in the connect window refreshes the same item.
        setInterfaceStyle(QString());
        platform::OpenPanelResponder::queueChoice({ root.trashPath() });
        app->clickConnectHomeAction(nullptr);
        QTRY_COMPARE(app->_statusItem->imageName(), QStringLiteral("bannerIcon.png"));
        QCOMPARE(platform::StatusItem::itemCount(), 1);
        QVERIFY(app->isDarkMode); // the refresh leaves the recorded appearance alone
    }

    // With the box off the icon stays; on, it follows the appearance at the next tick.
    void iconFollowsTheAppearanceOnlyWhileTheBoxIsOn()
    {
        TempMacRoot root;
        AppHarness harness;
        setInterfaceStyle(QString());
        platform::Defaults::standard().setObject(QStringLiteral("NO"), "BAutoTidy");
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        QVERIFY(!app->autoCleanupSelectBtn->isChecked());
        QCOMPARE(app->_statusItem->imageName(), QStringLiteral("bannerIcon.png"));

        setInterfaceStyle(QStringLiteral("Dark"));
        app->BMakeModeTimer_hander(nullptr);
        QCOMPARE(app->_statusItem->imageName(), QStringLiteral("bannerIcon.png"));
        QVERIFY(!app->isDarkMode);

        app->autoCleanupSelectBtn->setChecked(true);
        QTRY_COMPARE_WITH_TIMEOUT(
            app->_statusItem->imageName(), QStringLiteral("darkbannerIcon.png"), 10000);
        QVERIFY(app->isDarkMode);

        setInterfaceStyle(QStringLiteral("Light"));
        app->BMakeModeTimer_hander(nullptr);
        QCOMPARE(app->_statusItem->imageName(), QStringLiteral("bannerIcon.png"));
        QVERIFY(!app->isDarkMode);
    }

    // The desktop's colour scheme, where the portal gives one, goes before the defaults.
    void portalSchemeGoesBeforeTheDefaults_data()
    {
        QTest::addColumn<int>("portal"); // -1 no answer, 0 light, 1 dark
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("dark");
        QTest::newRow("no portal, defaults dark") << -1 << "Dark" << true;
        QTest::newRow("no portal, defaults other") << -1 << "dark" << false;
        QTest::newRow("portal dark over light defaults") << 1 << "" << true;
        QTest::newRow("portal light over dark defaults") << 0 << "Dark" << false;
    }

    void portalSchemeGoesBeforeTheDefaults()
    {
        QFETCH(int, portal);
        QFETCH(QString, style);
        QFETCH(bool, dark);
        platform::setPortalAppearanceForTesting([portal]() -> std::optional<bool> {
            if (portal < 0)
                return std::nullopt;
            return portal == 1;
        });
        setInterfaceStyle(style);
        QCOMPARE(platform::isDarkAppearance(), dark);
    }

    // Without a system tray (as here) the main window shows at launch, with the status menu in its
    // menu bar.
    void mainWindowStandsInForAMissingTray()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        QVERIFY(!platform::StatusItem::isSystemTrayAvailable());
        QVERIFY(!app->_statusItem->isShown());
        QVERIFY(app->window()->isVisible());
        auto *bar = qobject_cast<QMenuBar *>(app->window()->layout()->menuBar());
        QVERIFY(bar);
        QCOMPARE(bar->actions().size(), 1);
        QCOMPARE(bar->actions().first()->menu(), app->baMenu);
    }

    // Open Dovrel, the status menu's first item, shows the main window again where the user left
    // it.
    void openDovrelShowsTheMainWindowAgain()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        QAction *open = app->baMenu->actions().value(0);
        QVERIFY(open);
        QCOMPARE(open->text(), QStringLiteral("Open Dovrel"));
        platform::orderOut(app->window());
        app->window()->move(30, 40);
        open->trigger();
        QVERIFY(app->window()->isVisible());
        QCOMPARE(app->window()->pos(), QPoint(30, 40));
    }

    // The popover is made on first use around the settings controller, closes when the user clicks
    // outside it, and the next opening makes a fresh one with the same content.
    void popoverOpensClosesAndComesBackFresh()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        QWidget *content = app->thePopViewController->view();
        QCOMPARE(content->parentWidget(), app->senvikWindow);

        QAbstractButton *anchor = app->window()->findChild<QAbstractButton *>("trashSourceBtn");
        QVERIFY(anchor);
        app->window()->resize(900, 560);
        app->ClickStateBanner(anchor);
        QPointer<platform::Popover> first = app->thePopover;
        QVERIFY(first && first->isShown());
        QCOMPARE(first->contentViewController(), app->thePopViewController);
        QCOMPARE(first->behavior(), platform::Popover::Transient);
        QVERIFY(first->animates());
        QCOMPARE(content->window(), first->window());
        QVERIFY(first->window()->windowFlags().testFlag(Qt::Popup));
        QVERIFY(testsupport::screensDir().size());
        QVERIFY(first->window()->grab().save(
            testsupport::screensDir() + QStringLiteral("/popover.png")));

        // A second click while it shows keeps the same popover.
        app->ClickStateBanner(anchor);
        QCOMPARE(app->thePopover.data(), first.data());

        // A click outside closes it; the view goes back to the settings window.
        QWidget *popup = first->window();
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-20, -20));
        QTRY_VERIFY(!first);
        QVERIFY(!app->thePopover);
        QCOMPARE(content->parentWidget(), app->senvikWindow);

        app->ClickStateBanner(nullptr);
        QVERIFY(app->thePopover && app->thePopover->isShown());
        QCOMPARE(app->thePopover->contentViewController(), app->thePopViewController);
        QCOMPARE(content->window(), app->thePopover->window());
        QTest::keyClick(app->thePopover->window(), Qt::Key_Escape);
        QTRY_VERIFY(!app->thePopover);
    }

    // The Automatic Emptying window and the popover share one view, and the window that shows it
    // never goes blank: Quick Settings brings the open window forward instead of taking its view,
    // and opening the window while the popover shows closes the popover and gives the view back.
    void sharedViewNeverLeavesAWindowBlank()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        QWidget *content = app->thePopViewController->view();
        QAbstractButton *anchor = app->window()->findChild<QAbstractButton *>("trashSourceBtn");
        QVERIFY(anchor);
        const auto windowShowsTheView = [&] {
            return app->senvikWindow->isVisible() && content->window() == app->senvikWindow
                && content->isVisible();
        };

        app->ShowSenvik(nullptr);
        QVERIFY(windowShowsTheView());
        app->ClickStateBanner(anchor);
        QVERIFY(!app->thePopover || !app->thePopover->isShown());
        QVERIFY(windowShowsTheView());
        app->ClickStateBanner(nullptr); // the status menu's Quick Settings
        QVERIFY(windowShowsTheView());

        app->ShowSenvik(nullptr); // the window goes
        QVERIFY(!app->senvikWindow->isVisible());
        app->ClickStateBanner(anchor);
        QVERIFY(app->thePopover && app->thePopover->isShown());
        QCOMPARE(content->window(), app->thePopover->window());
        app->ShowSenvik(nullptr);
        QVERIFY(windowShowsTheView());
        QTRY_VERIFY(!app->thePopover);
        QVERIFY(windowShowsTheView());
    }

    void popoverGoesWhereThereIsRoom_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<int>("edge");
        QTest::addColumn<QPoint>("origin");
        const QRect screen(0, 0, 1000, 800);
        Q_UNUSED(screen);
        QTest::newRow("above, as preferred")
            << QRect(400, 500, 100, 20) << int(platform::RectEdge::MaxY) << QPoint(350, 300);
        QTest::newRow("no room above: below")
            << QRect(400, 10, 100, 20) << int(platform::RectEdge::MaxY) << QPoint(350, 30);
        QTest::newRow("below, as preferred")
            << QRect(400, 10, 100, 20) << int(platform::RectEdge::MinY) << QPoint(350, 30);
        QTest::newRow("kept on the screen at the right")
            << QRect(950, 500, 40, 20) << int(platform::RectEdge::MaxY) << QPoint(800, 300);
        QTest::newRow("beside, on the right")
            << QRect(100, 300, 20, 20) << int(platform::RectEdge::MaxX) << QPoint(120, 210);
    }

    void popoverGoesWhereThereIsRoom()
    {
        QFETCH(QRect, anchor);
        QFETCH(int, edge);
        QFETCH(QPoint, origin);
        QCOMPARE(platform::popoverOrigin(
                     anchor, QSize(200, 200), platform::RectEdge(edge), QRect(0, 0, 1000, 800)),
            origin);
    }

    void statusMenuRendersOffscreen()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        QMenu *menu = harness.app()->baMenu;
        menu->popup(QPoint(40, 40));
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(menu->grab().save(testsupport::screensDir() + QStringLiteral("/menu.png")));
        menu->hide();
    }
};

DOVREL_TEST_MAIN(TestStatusItem)
#include "TestStatusItem.moc"
