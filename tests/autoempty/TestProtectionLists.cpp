#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/AppDelegate.h"
#include "app/WKLeftTipButton.h"
#include "autoempty/PPopoverWindowConterller.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/OpenPanel.h"
#include "platform/TableView.h"
#include "platform/Window.h"
#include "platform/FileManager.h"
#include "tests/support/AppHarness.h"
#include "tests/support/DsStoreWriter.h"
#include "tests/support/TestEnvironment.h"

using testsupport::AppHarness;
using testsupport::TempMacRoot;

class TestProtectionLists : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;
    std::unique_ptr<AppHarness> m_harness;
    PPopoverWindowConterller *m_lists = nullptr;

    platform::Defaults &defaults() { return platform::Defaults::standard(); }
    void typeExtension(const QString &text)
    {
        QTest::mouseClick(m_lists->addFileFormatBtn, Qt::LeftButton);
        QVERIFY(platform::isVisible(m_lists->addValueWindow));
        QCOMPARE(m_lists->addValueWindow->windowTitle(), QString("Add Protection File Format"));
        QVERIFY(m_lists->valuelab->text().isEmpty());
        m_lists->valuelab->setText(text);
        m_lists->AddValueAction(nullptr);
        QVERIFY(!platform::isVisible(m_lists->addValueWindow));
    }
    void chooseFolder(const QString &folder)
    {
        const qsizetype before = m_lists->getLocationDataArray().size();
        platform::OpenPanelResponder::queueChoice({ folder });
        QTest::mouseClick(m_lists->addLocationBtn, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return m_lists->getLocationDataArray().size() > before; }));
    }
    QStringList shownRows(platform::TableView *table)
    {
        QStringList rows;
        for (qsizetype row = 0; row < m_lists->numberOfRowsInTableView(table); ++row)
            rows.append(table->cellData(row, 0).toString());
        return rows;
    }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<TempMacRoot>();
        m_harness = std::make_unique<AppHarness>();
    }
    void cleanup()
    {
        m_harness.reset();
        m_root.reset();
    }

    void entriesAreStoredExactlyAsTypedAndChosen()
    {
        QVERIFY(m_harness->launch());
        m_lists = m_harness->app()->protectViewController;
        for (const char *text : { "pdf", "PDF", ".pdf", "" })
            typeExtension(text);
        const QStringList extensions { "pdf", "PDF", ".pdf", "" };
        QCOMPARE(m_lists->getFileFormatDataArray(), extensions);
        QCOMPARE(defaults().stringArrayForKey("FileFormatData"), extensions);
        QCOMPARE(shownRows(m_lists->theFileFormatTableView), extensions);

        const QString folder = m_root->makeFolder("Users/someone/Work");
        chooseFolder(folder);
        chooseFolder(folder);
        QCOMPARE(defaults().stringArrayForKey("FileLocationData"), QStringList({ folder, folder }));
        QCOMPARE(shownRows(m_lists->theFileLocationTableView), QStringList({ folder, folder }));
        const platform::OpenPanelRecord panel = platform::OpenPanelResponder::shownPanels().last();
        QVERIFY(
            panel.canChooseDirectories && !panel.canChooseFiles && !panel.allowsMultipleSelection);
        QCOMPARE(panel.directory, m_root->homePath());
        QVERIFY(panel.asSheet);
        QCOMPARE(panel.sheetWindow, QString("deleteProtectWindow"));

        AppDelegate *app = m_harness->app();
        app->ShowDeleteProtectWindow(nullptr);
        app->deleteProtectWindow->resize(640, 360);
        QVERIFY(
            app->deleteProtectWindow->grab().save(testsupport::screensDir() + "/protection.png"));
    }

    void returnAddsTheTypedExtensionEachTimeTheWindowOpens()
    {
        QVERIFY(m_harness->launch());
        m_lists = m_harness->app()->protectViewController;
        for (const char *text : { "pdf", "zip" }) {
            QTest::mouseClick(m_lists->addFileFormatBtn, Qt::LeftButton);
            QCOMPARE(m_lists->addValueWindow->focusWidget(), m_lists->valuelab);
            QTest::keyClicks(m_lists->valuelab, text);
            QTest::keyClick(m_lists->valuelab, Qt::Key_Return);
            QVERIFY(!platform::isVisible(m_lists->addValueWindow));
            // Focus left the field: the next opening puts it back.
            m_lists->valuelab->clearFocus();
        }
        QCOMPARE(defaults().stringArrayForKey("FileFormatData"), QStringList({ "pdf", "zip" }));
    }

    void cancelledPanelChangesNothing()
    {
        QVERIFY(m_harness->launch());
        m_lists = m_harness->app()->protectViewController;
        platform::LogCapture log;
        platform::OpenPanelResponder::queueCancel();
        m_lists->AddFilLocationAction(nullptr);
        QVERIFY(
            QTest::qWaitFor([] { return platform::OpenPanelResponder::pendingAnswers() == 0; }));
        QCoreApplication::processEvents();
        QVERIFY(m_lists->getLocationDataArray().isEmpty());
        QVERIFY(!defaults().contains("FileLocationData"));
    }

    void removeTakesExactlyTheSelectedRow()
    {
        defaults().setObject(QStringList { "a", "b", "c" }, "FileFormatData");
        defaults().setObject(QStringList { "/x", "/y" }, "FileLocationData");
        QVERIFY(m_harness->launch());
        m_lists = m_harness->app()->protectViewController;
        QCOMPARE(m_lists->getFileFormatDataArray(), QStringList({ "a", "b", "c" }));

        // No selection: the list is stored again unchanged.
        QTest::mouseClick(m_lists->subFileFormatBtn, Qt::LeftButton);
        QCOMPARE(defaults().stringArrayForKey("FileFormatData"), QStringList({ "a", "b", "c" }));

        m_lists->theFileFormatTableView->selectRow(1);
        QTest::mouseClick(m_lists->subFileFormatBtn, Qt::LeftButton);
        QCOMPARE(defaults().stringArrayForKey("FileFormatData"), QStringList({ "a", "c" }));
        m_lists->theFileLocationTableView->selectRow(0);
        QTest::mouseClick(m_lists->subLocationBtn, Qt::LeftButton);
        QCOMPARE(m_lists->getLocationDataArray(), QStringList({ "/y" }));
        QCOMPARE(shownRows(m_lists->theFileLocationTableView), QStringList({ "/y" }));
    }

    void listStoredInAnotherFormIsKeptAndJudgedSafely_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("logged"); // the form named in the log line; empty: none
        QTest::addColumn<QStringList>("kept"); // what an emptying leaves in the Trash
        const QString formats = "FileFormatData";
        const QString locations = "FileLocationData";
        const QStringList everything { "a.pdf", "b.txt", "w.txt" };
        QTest::newRow("a list of texts") << formats << QVariant(QStringList { "pdf" })
                                         << QStringList { "pdf" } << "" << QStringList { "a.pdf" };
        QTest::newRow("an extension as a text")
            << formats << QVariant(QString("pdf")) << QStringList { "pdf" } << "a text"
            << QStringList { "a.pdf" };
        QTest::newRow("a folder as a text")
            << locations << QVariant(QString("WORK")) << QStringList { "WORK" } << "a text"
            << QStringList { "w.txt" };
        QTest::newRow("data") << formats << QVariant(QByteArray("pdf")) << QStringList() << "data"
                              << everything;
        QTest::newRow("a dictionary")
            << locations << QVariant(QVariantMap { { "/Users/someone/Work", true } })
            << QStringList() << "a dictionary" << everything;
        QTest::newRow("a list holding a number")
            << formats << QVariant(QVariantList { "pdf", 7 }) << QStringList { "pdf" }
            << "a list holding other things than texts" << everything;
    }
    void listStoredInAnotherFormIsKeptAndJudgedSafely()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QStringList, shown);
        QFETCH(QString, logged);
        QFETCH(QStringList, kept);
        testsupport::DsStoreWriter records;
        records.addPutBack("w.txt", "Users/someone/Work/");
        records.addPutBack("b.txt", "Users/someone/Documents/");
        for (const char *name : { "a.pdf", "b.txt", "w.txt" })
            m_root->writeFile(QStringLiteral("Users/%1/.Trash/").arg(platform::loginName()) + name);
        records.writeFile(m_root->trashPath() + "/.DS_Store");
        defaults().setObject(value, key);
        defaults().synchronize();
        const QVariant stored = defaults().objectForKey(key);

        platform::LogCapture log;
        QVERIFY(m_harness->launch());
        m_lists = m_harness->app()->protectViewController;
        platform::TableView *table = key == "FileFormatData" ? m_lists->theFileFormatTableView
                                                             : m_lists->theFileLocationTableView;
        QCOMPARE(shownRows(table), shown);
        QCOMPARE(log.lines().filter("The protection list " + key + " is stored as ").isEmpty(),
            logged.isEmpty());
        if (!logged.isEmpty())
            QVERIFY(!log.lines().filter("stored as " + logged).isEmpty());
        // A Remove with nothing selected leaves the stored value as it is.
        QTest::mouseClick(
            key == "FileFormatData" ? m_lists->subFileFormatBtn : m_lists->subLocationBtn,
            Qt::LeftButton);
        QCOMPARE(defaults().objectForKey(key), stored);

        AppDelegate *app = m_harness->app();
        *app->emptyingProtectionLists = app->currentProtectionLists();
        app->ForceEmptyTrashFileThreader(nullptr);
        QStringList left = platform::FileManager::defaultManager().contentsOfDirectoryAtPath(
            m_root->trashPath());
        left.removeAll(".DS_Store");
        left.sort();
        QCOMPARE(left, kept);
        const bool heldForTheList = kept.size() == 3;
        QCOMPARE(app->protectReasonlab->isVisibleTo(app->theConfirmWindow), heldForTheList);
        if (heldForTheList)
            QCOMPARE(app->protectReasonlab->text(),
                QString("The protection lists could not be read: these items are held back."));
        QCOMPARE(defaults().objectForKey(key), stored);
    }

    void listStoredInAnotherFormIsStoredAsShownOnceChanged()
    {
        defaults().setObject(QVariantMap { { "pdf", true } }, "FileFormatData");
        QVERIFY(m_harness->launch());
        m_lists = m_harness->app()->protectViewController;
        QCOMPARE(m_lists->protectionLists().unreadable, QStringList { "FileFormatData" });
        platform::LogCapture log;
        typeExtension("zip");
        QCOMPARE(defaults().stringArrayForKey("FileFormatData"), QStringList { "zip" });
        QVERIFY(log.lines().contains(
            "The protection list FileFormatData, stored as a dictionary, is stored as the list "
            "shown"));
        QVERIFY(m_lists->protectionLists().unreadable.isEmpty());
    }

    void dataSourceAnswersOnlyForItsTablesAndTheNameColumn()
    {
        defaults().setObject(QStringList { "a" }, "FileFormatData");
        QVERIFY(m_harness->launch());
        m_lists = m_harness->app()->protectViewController;
        platform::TableView other;
        QCOMPARE(m_lists->numberOfRowsInTableView(&other), 0);
        QCOMPARE(m_lists->tableView_objectValueForTableColumn_row(
                     m_lists->theFileFormatTableView, "Name", 0),
            QVariant(QString("a")));
        QVERIFY(!m_lists
                     ->tableView_objectValueForTableColumn_row(
                         m_lists->theFileFormatTableView, "Name", -1)
                     .isValid());
        for (const auto &[table, column, row] :
            { std::tuple { m_lists->theFileFormatTableView, "Other", 0 },
                std::tuple { m_lists->theFileFormatTableView, "Name", 1 },
                std::tuple { &other, "Name", 0 } })
            QCOMPARE(m_lists->tableView_objectValueForTableColumn_row(table, column, row),
                QVariant(QString()));
    }

    void protectionWindowToggles()
    {
        QVERIFY(m_harness->launch());
        AppDelegate *app = m_harness->app();
        QVERIFY(!platform::isVisible(app->deleteProtectWindow));
        app->ShowDeleteProtectWindow(nullptr);
        QVERIFY(platform::isVisible(app->deleteProtectWindow));
        QCOMPARE(app->GetDeleteProtectWindow(), app->deleteProtectWindow);
        QVERIFY(app->deleteProtectWindow->isAncestorOf(app->protectViewController->view()));
        app->ShowDeleteProtectWindow(nullptr);
        QVERIFY(!platform::isVisible(app->deleteProtectWindow));
    }
};

DOVREL_TEST_MAIN(TestProtectionLists)
#include "TestProtectionLists.moc"
