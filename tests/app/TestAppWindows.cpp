#include <QApplication>
#include <QTest>

#include "app/AppDelegate.h"
#include "app/WKCustomeWindow.h"
#include "app/WKLeftTipButton.h"
#include "platform/Bookmarks.h"
#include "platform/Defaults.h"
#include "platform/OpenPanel.h"
#include "platform/Window.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestEnvironment.h"

using testsupport::AppHarness;
using testsupport::TempMacRoot;

class TestAppWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The guide's and the hint's buttons hide their windows; a press of a button that is no
    // outlet of the application object changes nothing.
    void windowButtonsHideTheirWindows()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        platform::makeKeyAndOrderFront(app->fulldiskWindow);
        QVERIFY(app->guideWindow->isVisible() && app->fulldiskWindow->isVisible());

        WKLeftTipButton stranger;
        QTest::mousePress(&stranger, Qt::LeftButton);
        QVERIFY(app->guideWindow->isVisible() && app->fulldiskWindow->isVisible());

        QTest::mousePress(app->gotitbutton, Qt::LeftButton);
        QVERIFY(!app->guideWindow->isVisible());
        QVERIFY(app->fulldiskWindow->isVisible());
        QTest::mousePress(app->diskOkbutton, Qt::LeftButton);
        QVERIFY(!app->fulldiskWindow->isVisible());
    }

    // The connect button opens a folder panel on the connect window, starting in the home Trash;
    // OK stores a bookmark of the chosen folder and hides the window, Cancel leaves both.
    void connectPanelStoresTheChosenFolder()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        platform::beginSheet(app->connectWindow, app->window());
        QCOMPARE(platform::sheetParent(app->connectWindow), app->window());

        platform::OpenPanelResponder::queueCancel();
        QTest::mousePress(app->connectBtn, Qt::LeftButton);
        QCOMPARE(app->connectBtn->imageName(), QStringLiteral("connectnombtn.png"));
        QTRY_COMPARE(platform::OpenPanelResponder::pendingAnswers(), 0);
        QTest::qWait(0);
        QVERIFY(app->connectWindow->isVisible());
        QVERIFY(!platform::Defaults::standard().contains("SenvikData"));

        const platform::OpenPanelRecord shown = platform::OpenPanelResponder::shownPanels().first();
        QVERIFY(
            shown.canChooseDirectories && !shown.canChooseFiles && !shown.allowsMultipleSelection);
        QCOMPARE(shown.directory, root.trashPath());
        QVERIFY(shown.message.isEmpty());
        QCOMPARE(shown.sheetWindow, QStringLiteral("connectWindow"));

        platform::OpenPanelResponder::queueChoice({ root.trashPath() });
        QTest::mousePress(app->connectBtn, Qt::LeftButton);
        QTRY_VERIFY(!app->connectWindow->isVisible());
        const QByteArray bookmark = platform::Defaults::standard().dataForKey("SenvikData");
        QCOMPARE(
            platform::resolveBookmarkData(bookmark, platform::BookmarkResolutionWithSecurityScope),
            root.trashPath());
    }

    // A folder that cannot be bookmarked stores nothing, and the window is hidden all the same.
    void unbookmarkableChoiceStoresNothing()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        platform::makeKeyAndOrderFront(app->connectWindow);
        platform::OpenPanelResponder::queueChoice({ root.path() + QStringLiteral("/gone") });
        app->clickConnectHomeAction(nullptr);
        QTRY_VERIFY(!app->connectWindow->isVisible());
        QVERIFY(!platform::Defaults::standard().contains("SenvikData"));
    }
};

DOVREL_TEST_MAIN(TestAppWindows)
#include "TestAppWindows.moc"
