#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include "app/AppDelegate.h"
#include "app/WKCustomeWindow.h"
#include "app/WKLeftTipButton.h"
#include "app/WKUpdateController.h"
#include "autoempty/PPopoverWindowConterller.h"
#include "platform/Bookmarks.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/OpenPanel.h"
#include "platform/TableView.h"
#include "platform/Window.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowScreens.h"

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

    // The connect window is a sheet that holds the main window: its Cancel (or Escape) lets the
    // user out without a folder, after a cancelled panel too.
    void connectWindowCanBeLeftWithoutAFolder_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape key") << true;
    }

    void connectWindowCanBeLeftWithoutAFolder()
    {
        QFETCH(bool, escape);
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        platform::beginSheet(app->connectWindow, app->window());
        platform::OpenPanelResponder::queueCancel();
        QTest::mousePress(app->connectBtn, Qt::LeftButton);
        QTRY_COMPARE(platform::OpenPanelResponder::pendingAnswers(), 0);
        QTest::qWait(0);
        QVERIFY(app->connectWindow->isVisible());

        auto *cancel = app->connectWindow->findChild<QPushButton *>("connectCancelBtn");
        QVERIFY(cancel && cancel->isVisible());
        if (escape) {
            QTRY_VERIFY(app->connectWindow->isActiveWindow());
            QTest::keyClick(app->connectWindow, Qt::Key_Escape);
        } else {
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        QTRY_VERIFY(!app->connectWindow->isVisible());
        QVERIFY(!platform::Defaults::standard().contains("SenvikData"));
        QVERIFY(app->window()->isEnabled() && app->window()->isVisible());
    }

    // The add-extension window fits its title and lets the user out without an entry: Cancel or
    // Escape hides it and adds nothing; OK adds what was typed.
    void addExtensionWindowCanBeLeftWithoutAnEntry_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Cancel button") << "cancel";
        QTest::newRow("Escape key") << "escape";
        QTest::newRow("OK button adds") << "ok";
    }

    void addExtensionWindowCanBeLeftWithoutAnEntry()
    {
        QFETCH(QString, way);
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        PPopoverWindowConterller *protection = harness.app()->protectViewController;
        QWidget *window = protection->addValueWindow;
        QTest::mousePress(protection->addFileFormatBtn, Qt::LeftButton);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Add Protection File Format"));
        QVERIFY(window->width() >= testsupport::titleWidthNeeded(window));
        QTest::keyClicks(protection->valuelab, QStringLiteral("pdf"));

        auto *cancel = window->findChild<QPushButton *>("addValueCancelBtn");
        auto *ok = window->findChild<QPushButton *>("addValueBtn");
        QVERIFY(cancel && cancel->isVisible() && ok && ok->isVisible());
        if (way == QLatin1String("cancel")) {
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else if (way == QLatin1String("escape")) {
            QTRY_VERIFY(window->isActiveWindow());
            QTest::keyClick(window, Qt::Key_Escape);
        } else {
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        QTRY_VERIFY(!window->isVisible());
        const QStringList expected
            = way == QLatin1String("ok") ? QStringList { QStringLiteral("pdf") } : QStringList();
        QCOMPARE(protection->getFileFormatDataArray(), expected);
        QCOMPARE(platform::Defaults::standard().stringArrayForKey("FileFormatData"), expected);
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

    // Closing a window of the main interface file only hides it; shown again it has its contents.
    void closingAWindowOnlyHidesIt()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        for (QWidget *window : { app->aboutWindow, app->perfereceWindow,
                 static_cast<QWidget *>(app->guideWindow), app->connectWindow }) {
            platform::makeKeyAndOrderFront(window);
            auto *label = new QLabel(QStringLiteral("kept"), window);
            QVERIFY(!window->close());
            QVERIFY(!window->isVisible());
            platform::makeKeyAndOrderFront(window);
            QCOMPARE(label->parentWidget(), window);
            QCOMPARE(label->text(), QStringLiteral("kept"));
            platform::orderOut(window);
        }
    }

    void aboutHelpAndPreferences()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();

        app->ActAboutAction(nullptr);
        QVERIFY(app->aboutWindow->isVisible());
        app->aboutWindow->move(5, 5);
        app->ActAboutAction(nullptr); // already open: it comes forward where it is, not centred
        QCOMPARE(app->aboutWindow->pos(), QPoint(5, 5));

        app->ClickShowPereferenceWindow(nullptr);
        QVERIFY(app->perfereceWindow->isVisible());

        harness.recorder().openedURLs.clear();
        app->ClickHelp(nullptr);
        QCOMPARE(harness.recorder().openedURLs.size(), 1);
        const QUrl help = harness.recorder().openedURLs.first();
        QCOMPARE(help.scheme(), QStringLiteral("http"));
        QCOMPARE(help.path(), QStringLiteral("/guide/how-to-use-Dovrel.html"));
        QCOMPARE(help.authority(), QStringLiteral("127.0.0.1:1"));
    }

    // The guide is borderless, white, with its header strip along the top, and moves when its
    // background is dragged.
    void customWindowHasItsHeaderAndMovesByItsBackground()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        WKCustomeWindow *guide = harness.app()->guideWindow;
        QVERIFY(guide->windowFlags().testFlag(Qt::FramelessWindowHint));
        guide->resize(420, 200);
        QCOMPARE(guide->headerView->geometry(), QRect(0, 0, 420, ZHHeaderView::kHeight));
        QCOMPARE(guide->palette().color(QPalette::Window), QColor(Qt::white));
        guide->grab();
        QVERIFY(!guide->headerView->headImage.isNull());

        guide->move(100, 100);
        const QPoint start = guide->pos();
        QTest::mousePress(guide, Qt::LeftButton, {}, QPoint(200, 150));
        QMouseEvent move(QEvent::MouseMove, QPointF(230, 170),
            guide->mapToGlobal(QPointF(230, 170)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(guide, &move);
        QTest::mouseRelease(guide, Qt::LeftButton, {}, QPoint(230, 170));
        QCOMPARE(guide->pos(), start + QPoint(30, 20));
    }

    // Every window shows its contents and its title whole at the size it first shows with, inside
    // the style's margins; each is drawn into build/screens. The main window is drawn twice: with
    // the cookie pane's start view, and with its cookie table and the table's buttons. A window
    // shown by an action is shown through it. No window of the program's is left out.
    void everyWindowShowsItsContentsWholeAtItsDefaultSize()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        platform::orderOut(app->window());
        platform::orderOut(app->guideWindow);
        const QList<QPair<const char *, QWidget *>> windows = {
            { "main", app->window() },
            { "cookie-table", app->window() },
            { "about", app->aboutWindow },
            { "preferences", app->perfereceWindow },
            { "automatic-emptying", app->senvikWindow },
            { "guide", app->guideWindow },
            { "full-disk-access", app->fulldiskWindow },
            { "connect", app->connectWindow },
            { "no-update", app->updateController->noUpdateWindow },
            { "update-empty", app->updateController->window() },
            { "add-extension", app->protectViewController->addValueWindow },
            // Drawn with their rows by the tests of their features; here empty.
            { "trash-empty", app->theTrashInfoWindow },
            { "confirm-empty", app->theConfirmWindow },
            { "protection-empty", app->deleteProtectWindow },
        };
        QStringList faults;
        for (const auto &[name, window] : windows) {
            QVERIFY2(window, name);
            if (qstrcmp(name, "cookie-table") == 0) {
                app->openView->hide();
                app->theConentView->show();
            }
            if (window == app->protectViewController->addValueWindow)
                app->protectViewController->AddFileFormatAction(nullptr); // which names it
            else
                testsupport::showAtDefaultSize(window);
            QTest::qWait(0);
            for (const QString &fault : testsupport::controlsNotShownWhole(window))
                faults << QStringLiteral("%1: %2").arg(QLatin1String(name), fault);
            QVERIFY(testsupport::saveScreen(window, QLatin1String(name)));
            platform::orderOut(window);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // Every window of the program's (a titled top-level widget; menus and popovers are no
        // windows) is among those checked.
        QStringList unchecked;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            const bool checked = std::any_of(windows.begin(), windows.end(),
                [top](const auto &entry) { return entry.second == top; });
            if (!checked && !top->windowTitle().isEmpty() && top->windowType() != Qt::Popup)
                unchecked << top->objectName();
        }
        QVERIFY2(unchecked.isEmpty(), qPrintable(unchecked.join(QLatin1Char(' '))));
        // About names the version that Info.plist gives.
        auto *version = app->aboutWindow->findChild<QLabel *>("aboutVersion");
        QVERIFY(version);
        const QString shortVersion = platform::Bundle::main()
                                         .objectForInfoDictionaryKey("CFBundleShortVersionString")
                                         .toString();
        QVERIFY(!shortVersion.isEmpty());
        QCOMPARE(version->text(), QStringLiteral("Version %1").arg(shortVersion));
    }

    // Cells of the application object's cell-based tables take its font; only rows from 0 take its
    // colour.
    void tableCellsTakeTheShellsLook_data()
    {
        QTest::addColumn<qsizetype>("row");
        QTest::addColumn<bool>("coloured");
        QTest::newRow("row 0") << qsizetype(0) << true;
        QTest::newRow("row 12") << qsizetype(12) << true;
        QTest::newRow("row -1") << qsizetype(-1) << false;
    }

    void tableCellsTakeTheShellsLook()
    {
        QFETCH(qsizetype, row);
        QFETCH(bool, coloured);
        AppDelegate app;
        platform::TableCellView cell;
        cell.text = QStringLiteral("name");
        app.tableView_willDisplayCell_forTableColumn_row(
            nullptr, cell, QStringLiteral("Name"), row);
        QVERIFY(cell.font);
        QCOMPARE(cell.font->family(), QStringLiteral("Lucida Grande"));
        QCOMPARE(cell.font->pointSizeF(), 11.0);
        QCOMPARE(cell.text, std::optional<QString>(QStringLiteral("name")));
        QCOMPARE(bool(cell.textColor), coloured);
        if (coloured)
            QCOMPARE(cell.textColor->rgb(), qRgb(161, 169, 186));
    }
};

DOVREL_TEST_MAIN(TestAppWindows)
#include "TestAppWindows.moc"
