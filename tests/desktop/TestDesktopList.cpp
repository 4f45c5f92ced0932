#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "app/PPopoverviewConterller.h"
#include "app/WKLeftTipButton.h"
#include "desktop/JXFileNode.h"
#include "desktop/TidyNow.h"
#include "desktop/WKFileInfoPopViewController.h"
#include "platform/Alert.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/NotificationCenter.h"
#include "platform/OpenPanel.h"
#include "platform/PathCodec.h"
#include "platform/Pasteboard.h"
#include "platform/TableView.h"
#include "platform/Window.h"
#include "tests/support/AppHarness.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/DesktopFixtures.h"
#include "tests/support/TestEnvironment.h"

using platform::FileManager;
using testsupport::AppHarness;
using testsupport::TempMacRoot;

namespace {

QByteArray contentsOf(const QString &path)
{
    const auto bytes = FileManager::defaultManager().contentsOfRegularFileAtPath(path);
    return bytes ? *bytes : QByteArray("<missing>");
}

bool exists(const QString &path)
{
    return FileManager::defaultManager().attributesOfItemAtPath(path).has_value();
}

} // namespace

class TestDesktopList : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;
    std::unique_ptr<AppHarness> m_harness;
    AppDelegate *m_app = nullptr;
    PPopoverviewConterller *m_list = nullptr;
    QString m_desktop;
    QString m_storage;

    QString onDesktop(const QString &name, const QByteArray &bytes = "x", qint64 mtime = 0)
    {
        const QString path = m_root->writeFile(
            QStringLiteral("Users/%1/Desktop/%2").arg(platform::loginName(), name), bytes);
        if (mtime)
            testsupport::setModificationTime(path, mtime);
        return path;
    }
    QString inStorage(const QString &name, const QByteArray &bytes = "x")
    {
        return m_root->writeFile(QStringLiteral("Stash/com.Quarnix.Pellory/") + name, bytes);
    }
    void press(QWidget *button) { QTest::mousePress(button, Qt::LeftButton); }
    void tidy()
    {
        press(m_list->tidyBtn);
        QVERIFY(AppHarness::waitForWorkers());
    }
    QStringList shown() const { return testsupport::recordNames(*m_list->tableArray); }
    // Shows these records, newest first, as a tidy would.
    void showRecords(const QStringList &names)
    {
        qint64 time = 1700000000;
        for (const QString &name : names)
            onDesktop(name, "x", time--);
        tidy();
    }
    void search(const QString &text)
    {
        m_list->thesearchField->setText(text);
        m_list->controlTextDidChange({ QStringLiteral("changed"), m_list->thesearchField, {} });
        QVERIFY(AppHarness::waitForWorkers());
    }
    qsizetype rowOf(const QString &name) const { return shown().indexOf(name); }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<TempMacRoot>();
        m_harness = std::make_unique<AppHarness>();
        QVERIFY(m_harness->launch());
        m_app = m_harness->app();
        m_list = m_app->thePopViewController;
        QVERIFY(m_list && m_list->theTableView && m_list->tidyBtn && m_list->thesearchField);
        m_desktop = desktopFolderPath();
        m_storage = storageFolderPath(m_root->makeFolder(QStringLiteral("Stash")));
        m_app->setStorelocationPath(m_root->path() + QStringLiteral("/Stash"));
    }
    void cleanup()
    {
        m_harness.reset();
        m_root.reset();
    }

    void tidyRecordsWhatMovedNewestFirstAndShowsTheAllList()
    {
        const qint64 base = 1600000000;
        onDesktop(QStringLiteral(".DS_Store"));
        onDesktop(QStringLiteral("old.pdf"), "pdf", base);
        QVERIFY(testsupport::writePicture(onDesktop(QStringLiteral("photo.JPG")), 40, 20, "jpg"));
        testsupport::setModificationTime(m_desktop + "/photo.JPG", base + 300);
        onDesktop(QStringLiteral("Project/main.c"), "c");
        testsupport::setModificationTime(m_desktop + "/Project", base + 200);
        onDesktop(QStringLiteral("backup.zip"), "zip", base + 100);
        onDesktop(QStringLiteral("song.mp3"), "mp3", base + 50);
        onDesktop(QStringLiteral("taken.txt"), "desktop's", base + 400);
        inStorage(QStringLiteral("taken.txt"), "stored");
        QCOMPARE(m_list->thepBtn->currentText(), QStringLiteral("All Content"));
        m_list->thepBtn->setCurrentText(QStringLiteral("Documents"));
        m_list->thesearchField->setText(QStringLiteral("left over"));

        tidy();

        const QStringList newestFirst
            = { "photo.JPG", "Project", "backup.zip", "song.mp3", "old.pdf" };
        QCOMPARE(testsupport::recordNames(*m_app->getDesktopAllArray()), newestFirst);
        QCOMPARE(shown(), newestFirst); // the All list, whatever the pop-up and field show
        QCOMPARE(testsupport::recordNames(*m_list->backupArray), newestFirst);
        QCOMPARE(m_list->thepBtn->currentText(), QStringLiteral("Documents"));
        QCOMPARE(m_list->thesearchField->text(), QStringLiteral("left over"));
        QCOMPARE(
            testsupport::recordNames(*m_app->getDesktopPicArray()), QStringList { "photo.JPG" });
        QCOMPARE(
            testsupport::recordNames(*m_app->getDesktopFolderArray()), QStringList { "Project" });
        QCOMPARE(
            testsupport::recordNames(*m_app->getDesktopArchArray()), QStringList { "backup.zip" });
        QCOMPARE(testsupport::recordNames(*m_app->getDesktopDocArray()), QStringList { "old.pdf" });
        QCOMPARE(
            testsupport::recordNames(*m_app->getDesktopOtherArray()), QStringList { "song.mp3" });
        QCOMPARE(m_list->tidyBtn->imageName(), QStringLiteral("tidydownbtn"));
        // The hidden entry and the taken name stay; the stored item is not replaced.
        QCOMPARE(contentsOf(m_desktop + "/taken.txt"), QByteArray("desktop's"));
        QCOMPARE(contentsOf(m_storage + "/taken.txt"), QByteArray("stored"));
        QVERIFY(exists(m_desktop + "/.DS_Store"));
        QCOMPARE(contentsOf(m_storage + "/Project/main.c"), QByteArray("c"));
        // The rows show the records' names and icons.
        QCOMPARE(m_list->theTableView->cellData(0, 0).toString(), QStringLiteral("photo.JPG"));
        QVERIFY(!m_list->theTableView->cellData(0, 0, Qt::DecorationRole).isNull());
    }

    void tidyAddsToWhatARefreshFound()
    {
        inStorage(QStringLiteral("earlier.txt"));
        onDesktop(QStringLiteral("first.txt"));
        tidy();
        QCOMPARE(shown(), QStringList { "first.txt" }); // right after launch the lists were empty

        press(m_list->refreshBtn);
        const QStringList refreshed = shown();
        QCOMPARE(QSet<QString>(refreshed.begin(), refreshed.end()),
            QSet<QString>({ "earlier.txt", "first.txt" }));
        onDesktop(QStringLiteral("second.txt"));
        tidy();
        QCOMPARE(m_app->getDesktopAllArray()->size(), size_t(3));
        QCOMPARE(shown().size(), 3);
    }

    void tidyWithoutAStorageLocationAsksForOneAndMovesNothing_data()
    {
        QTest::addColumn<QString>("location"); // under the root
        QTest::newRow("none chosen") << QString();
        QTest::newRow("an unplugged volume's path") << "/Volumes/Backup";
    }

    void tidyWithoutAStorageLocationAsksForOneAndMovesNothing()
    {
        QFETCH(QString, location);
        const QString missing = location.isEmpty() ? QString() : m_root->path() + location;
        m_app->setStorelocationPath(missing);
        onDesktop(QStringLiteral("stays.txt"));
        QVERIFY(!platform::isVisible(m_app->perfereceWindow));
        const QString chosen = m_root->makeFolder(QStringLiteral("Chosen"));
        platform::OpenPanelResponder::queueChoice({ chosen });

        press(m_list->tidyBtn);
        QVERIFY(AppHarness::waitForWorkers());
        QTRY_COMPARE(platform::OpenPanelResponder::pendingAnswers(), 0);
        QTest::qWait(0);

        QVERIFY(platform::isVisible(m_app->perfereceWindow));
        const auto panels = platform::OpenPanelResponder::shownPanels();
        QCOMPARE(panels.size(), 1);
        QCOMPARE(panels.first().sheetWindow, QStringLiteral("perfereceWindow"));
        QVERIFY(exists(m_desktop + "/stays.txt"));
        QVERIFY(m_app->getDesktopAllArray()->empty());
        if (!missing.isEmpty())
            QVERIFY(!exists(missing)); // nothing made where the volume will mount
        QCOMPARE(m_app->StorelocationPath(), chosen);
        QCOMPARE(platform::Defaults::standard().stringForKey("PelloryPath"), chosen);
    }

    void connectWindowsTidyButtonTidiesAndHidesTheWindow()
    {
        onDesktop(QStringLiteral("a.txt"));
        platform::makeKeyAndOrderFront(m_app->connectWindow);
        m_list->ShowLastCleanUpInfo_FileDate(
            QStringLiteral("1.00MB"), QStringLiteral("(2026-01-01)"));
        QVERIFY(m_list->lastCleanupInfolab->isVisibleTo(m_list->view()));
        m_app->ClickTidyAction(nullptr);
        QVERIFY(AppHarness::waitForWorkers());
        QVERIFY(!platform::isVisible(m_app->connectWindow));
        QVERIFY(!m_list->lastCleanupInfolab->isVisibleTo(m_list->view())); // set up again
        QCOMPARE(m_list->thepBtn->count(), 7);
        QCOMPARE(shown(), QStringList { "a.txt" });
    }

    void popUpAndKindButtonsShowTheirLists()
    {
        showRecords({ "p.png", "d.txt", "z.zip", "o.bin" });
        m_list->thepBtn->setCurrentText(QStringLiteral("Pictures"));
        m_list->SelectItemAction(m_list->thepBtn);
        QCOMPARE(shown(), QStringList { "p.png" });
        m_list->thepBtn->setCurrentText(QStringLiteral("Audios"));
        m_list->SelectItemAction(m_list->thepBtn);
        QCOMPARE(shown(), QStringList { "p.png" }); // no list for it: the rows stay
        QCOMPARE(m_list->thepBtn->currentText(), QStringLiteral("Audios"));
        m_list->thepBtn->setCurrentText(QStringLiteral("Videos"));
        m_list->SelectItemAction(m_list->thepBtn);
        QVERIFY(shown().isEmpty());

        press(m_list->zipBtn);
        QCOMPARE(shown(), QStringList { "z.zip" });
        QCOMPARE(m_list->zipBtn->imageName(), QStringLiteral("zipdownbtn"));
        QCOMPARE(m_list->allBtn->imageName(), QStringLiteral("allnombbtn"));
        press(m_list->folderBtn); // an empty list still takes the down image
        QVERIFY(shown().isEmpty());
        QCOMPARE(m_list->folderBtn->imageName(), QStringLiteral("folderdownbtn"));
        QCOMPARE(m_list->zipBtn->imageName(), QStringLiteral("zipnombtn"));
        QCOMPARE(m_list->thepBtn->currentText(), QStringLiteral("Videos")); // neither follows
        press(m_list->refreshBtn); // the refresh shows the All list
        QCOMPARE(shown().size(), 4);
        QCOMPARE(m_list->refreshBtn->imageName(), QStringLiteral("NSRefreshTemplate"));
        QVERIFY(!m_list->refreshBtn->image().isNull());

        press(m_list->setBtn);
        QVERIFY(platform::isVisible(m_app->perfereceWindow));
    }

    void dragMovesTheFirstDraggedRow_data()
    {
        QTest::addColumn<QList<qsizetype>>("rows");
        QTest::addColumn<qsizetype>("drop");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("C onto row 0")
            << QList<qsizetype> { 2 } << qsizetype(0) << QStringList { "C", "A", "B", "D" };
        QTest::newRow("A to row 3")
            << QList<qsizetype> { 0 } << qsizetype(3) << QStringList { "B", "C", "A", "D" };
        QTest::newRow("A below the last row")
            << QList<qsizetype> { 0 } << qsizetype(4) << QStringList { "B", "C", "D", "A" };
        QTest::newRow("onto itself")
            << QList<qsizetype> { 1 } << qsizetype(1) << QStringList { "A", "B", "C", "D" };
        QTest::newRow("B and C together move B")
            << QList<qsizetype> { 1, 2 } << qsizetype(4) << QStringList { "A", "C", "D", "B" };
    }

    void dragMovesTheFirstDraggedRow()
    {
        QFETCH(QList<qsizetype>, rows);
        QFETCH(qsizetype, drop);
        QFETCH(QStringList, order);
        showRecords({ "A", "B", "C", "D" });
        QVERIFY(m_list->theTableView->simulateDrag(
            rows, drop, platform::TableViewDropOperation::Above));
        QCOMPARE(shown(), order);
        // Only the shown rows moved: the next choice shows the former order again.
        QCOMPARE(testsupport::recordNames(*m_app->getDesktopAllArray()),
            QStringList({ "A", "B", "C", "D" }));
        m_list->thepBtn->setCurrentText(QStringLiteral("All Content"));
        m_list->SelectItemAction(m_list->thepBtn);
        QCOMPARE(shown(), QStringList({ "A", "B", "C", "D" }));
    }

    void searchNarrowsByNameWithoutCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("report") << "report" << QStringList { "Report.pdf", "REPORT-old" };
        QTest::newRow("port-") << "port-" << QStringList { "REPORT-old" };
        QTest::newRow("nothing") << "zzz" << QStringList {};
        QTest::newRow("accents count") << QString::fromUtf8("r\xC3\xA9port") << QStringList {};
    }

    void searchNarrowsByNameWithoutCase()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        showRecords({ "Report.pdf", "notes.txt", "REPORT-old" });
        search(text);
        QCOMPARE(shown(), kept);
        search(QString());
        QCOMPARE(shown(), QStringList({ "Report.pdf", "notes.txt", "REPORT-old" }));
    }

    void typingNarrowsAndDeletingKeepsItNarrowUntilEmpty()
    {
        showRecords({ "red", "reptile", "rope", "apple" });
        search(QStringLiteral("r"));
        QCOMPARE(shown(), QStringList({ "red", "reptile", "rope" }));
        search(QStringLiteral("re"));
        QCOMPARE(shown(), QStringList({ "red", "reptile" }));
        search(QStringLiteral("rep"));
        QCOMPARE(shown(), QStringList { "reptile" });
        search(QStringLiteral("re"));
        search(QStringLiteral("r"));
        QCOMPARE(shown(), QStringList { "reptile" });
        // A new list from a kind button is shown unfiltered while the field still holds text.
        press(m_list->allBtn);
        QCOMPARE(shown().size(), 4);
        search(QString());
        QCOMPARE(shown().size(), 4);
    }

    void aStaleSearchResultIsDropped()
    {
        showRecords({ "alpha.txt", "beta.png", "gamma.zip" });
        // The worker's result waits for this thread; the list changes before it is applied.
        m_list->thesearchField->setText(QStringLiteral("alpha"));
        m_list->controlTextDidChange({ QStringLiteral("changed"), m_list->thesearchField, {} });
        press(m_list->imageBtn);
        QVERIFY(AppHarness::waitForWorkers());
        QCOMPARE(shown(), QStringList { "beta.png" });

        // Two searches at once: only the later one's result shows, whichever ends first.
        press(m_list->allBtn);
        m_list->thesearchField->setText(QStringLiteral("zzz"));
        m_list->controlTextDidChange({ QStringLiteral("changed"), m_list->thesearchField, {} });
        m_list->thesearchField->setText(QStringLiteral("a"));
        m_list->controlTextDidChange({ QStringLiteral("changed"), m_list->thesearchField, {} });
        QVERIFY(AppHarness::waitForWorkers());
        QCOMPARE(shown(), QStringList({ "alpha.txt", "beta.png", "gamma.zip" }));

        // A search started before the field was emptied does not narrow the list afterwards.
        m_list->thesearchField->setText(QStringLiteral("beta"));
        m_list->controlTextDidChange({ QStringLiteral("changed"), m_list->thesearchField, {} });
        m_list->thesearchField->clear();
        m_list->controlTextDidChange({ QStringLiteral("changed"), m_list->thesearchField, {} });
        QVERIFY(AppHarness::waitForWorkers());
        QCOMPARE(shown().size(), 3);
    }

    void restoreAndDeleteDropTheRowOnlyWithTheItem()
    {
        const qint64 time = 1700000000;
        onDesktop(QStringLiteral("back.txt"), "x", time);
        onDesktop(QStringLiteral("Folder/deep/f"), "f");
        QVERIFY(testsupport::setModificationTime(m_desktop + "/Folder", time - 1));
        onDesktop(QStringLiteral("taken.txt"), "x", time - 2);
        onDesktop(QStringLiteral("gone.txt"), "x", time - 3);
        tidy();
        onDesktop(QStringLiteral("taken.txt"), "new on the desktop");
        search(QStringLiteral("t")); // back.txt, taken.txt, gone.txt
        platform::TableView *table = m_list->theTableView;

        table->simulateRowMenu(rowOf(QStringLiteral("back.txt")));
        m_list->ClickRestoreFileAct(nullptr);
        QVERIFY(AppHarness::waitForWorkers());
        QCOMPARE(contentsOf(m_desktop + "/back.txt"), QByteArray("x"));
        QVERIFY(!exists(m_storage + "/back.txt"));

        table->simulateRowMenu(rowOf(QStringLiteral("taken.txt")));
        platform::AlertResponder::queueAnswer(platform::Alert::FirstButtonReturn);
        m_list->ClickRestoreFileAct(nullptr);
        QVERIFY(AppHarness::waitForWorkers());
        QCOMPARE(contentsOf(m_desktop + "/taken.txt"), QByteArray("new on the desktop"));
        QCOMPARE(contentsOf(m_storage + "/taken.txt"), QByteArray("x"));
        QCOMPARE(shown(), QStringList({ "taken.txt", "gone.txt" })); // its row stays
        // It says why.
        QCOMPARE(platform::AlertResponder::shownMessages(),
            QStringList { "The item could not be restored to the Desktop." });
        QCOMPARE(platform::AlertResponder::shownInformativeTexts(),
            QStringList { "taken.txt: An item of the same name is already there." });

        // An item already gone from the storage folder takes its row with it.
        QVERIFY(FileManager::defaultManager().removeItemAtPath(m_storage + "/gone.txt"));
        table->simulateRowMenu(rowOf(QStringLiteral("gone.txt")));
        m_list->ClickDeleteFileAct(nullptr);
        QVERIFY(AppHarness::waitForWorkers());
        QCOMPARE(shown(), QStringList { "taken.txt" });

        search(QString()); // the dropped rows do not come back
        QCOMPARE(shown(), QStringList({ "Folder", "taken.txt" }));
        table->simulateRowMenu(rowOf(QStringLiteral("Folder")));
        m_list->ClickDeleteFileAct(nullptr); // at once, with all it holds
        QVERIFY(AppHarness::waitForWorkers());
        QVERIFY(!exists(m_storage + "/Folder"));
        QCOMPARE(shown(), QStringList { "taken.txt" });
        QCOMPARE(
            testsupport::recordNames(*m_app->getDesktopAllArray()), QStringList { "taken.txt" });
        QVERIFY(m_app->getDesktopFolderArray()->empty());
        QCOMPARE(
            testsupport::recordNames(*m_app->getDesktopDocArray()), QStringList { "taken.txt" });

        table->simulateRowMenu(-1); // outside any row
        m_list->ClickDeleteFileAct(nullptr);
        m_list->ClickRestoreFileAct(nullptr);
        QCOMPARE(platform::runningDetachedThreads(), 0); // nothing to act on
        QVERIFY(exists(m_storage + "/taken.txt"));
    }

    void aTidyThatLeavesItemsSaysHowManyAndWhy()
    {
        QLabel *line = m_list->tidyStayedlab;
        QVERIFY(line);
        QVERIFY(!line->isVisibleTo(m_list->view()));
        onDesktop(QStringLiteral("taken.txt"), "desktop's");
        onDesktop(QStringLiteral("also taken.txt"), "desktop's");
        onDesktop(QStringLiteral("moves.txt"));
        inStorage(QStringLiteral("taken.txt"), "stored");
        inStorage(QStringLiteral("also taken.txt"), "stored");
        tidy();
        QVERIFY(line->isVisibleTo(m_list->view()));
        QCOMPARE(line->text(), QStringLiteral("2 items stayed on the Desktop"));
        QStringList reasons = line->toolTip().split('\n');
        reasons.sort();
        QCOMPARE(reasons,
            QStringList({ "also taken.txt: An item of the same name is already there.",
                "taken.txt: An item of the same name is already there." }));
        QCOMPARE(shown(), QStringList { "moves.txt" });

        QVERIFY(FileManager::defaultManager().removeItemAtPath(m_storage + "/taken.txt"));
        tidy();
        QCOMPARE(line->text(), QStringLiteral("1 item stayed on the Desktop"));
        QVERIFY(FileManager::defaultManager().removeItemAtPath(m_storage + "/also taken.txt"));
        tidy();
        QVERIFY(!line->isVisibleTo(m_list->view())); // a tidy that left nothing says nothing
    }

    void aRefusedStorageFolderOpensThePreferencesWithTheReason()
    {
        onDesktop(QStringLiteral("taxes.pdf"), "%PDF");
        const QString elsewhere = m_root->makeFolder(QStringLiteral("Elsewhere"));
        QVERIFY(QFile::link(elsewhere, m_storage));
        platform::OpenPanelResponder::queueCancel();

        press(m_list->tidyBtn);
        QVERIFY(AppHarness::waitForWorkers());
        QTRY_COMPARE(platform::OpenPanelResponder::pendingAnswers(), 0);
        QTest::qWait(0); // the sheet's end comes from the event loop

        QVERIFY(platform::isVisible(m_app->perfereceWindow));
        const auto panels = platform::OpenPanelResponder::shownPanels();
        QCOMPARE(panels.size(), 1);
        QCOMPARE(panels.first().sheetWindow, QStringLiteral("perfereceWindow"));
        QCOMPARE(panels.first().message,
            QStringLiteral("%1 is a symbolic link. Choose a storage location.").arg(m_storage));
        QCOMPARE(contentsOf(m_desktop + "/taxes.pdf"), QByteArray("%PDF"));
        QVERIFY(FileManager::defaultManager().contentsOfDirectoryAtPath(elsewhere).isEmpty());
    }

    void restoreAcrossDevicesKeepsExtendedAttributes()
    {
        showRecords({ "page.html" });
        const QByteArray stored = platform::encodePath(m_storage + "/page.html");
        if (setxattr(stored.constData(), "user.xdg.origin.url", "https://example.org/", 20, 0) != 0)
            QSKIP("no user extended attributes on this file system");
        m_list->theTableView->simulateRowMenu(0);
        FileManager::MoveSeam seam;
        seam.forceCrossDevice = true;
        FileManager::setMoveSeamForTesting(&seam);
        m_list->ClickRestoreFileAct(nullptr);
        QVERIFY(AppHarness::waitForWorkers());
        FileManager::setMoveSeamForTesting(nullptr);

        char value[64] = {};
        const QByteArray restored = platform::encodePath(m_desktop + "/page.html");
        QCOMPARE(getxattr(restored.constData(), "user.xdg.origin.url", value, sizeof value),
            ssize_t(20));
        QCOMPARE(QByteArray(value), QByteArray("https://example.org/"));
        QVERIFY(shown().isEmpty());
    }

    void rowActionsActOnTheRowsItemAfterTheListChanged_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Delete") << "delete";
        QTest::newRow("Restore") << "restore";
        QTest::newRow("Copy") << "copy";
    }

    void rowActionsActOnTheRowsItemAfterTheListChanged()
    {
        QFETCH(QString, action);
        showRecords({ "older.txt", "chosen.txt", "oldest.txt" });
        platform::TableView *table = m_list->theTableView;
        // The menu opened as the pointer opens it, on row 1.
        QWidget *window = m_list->view()->window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QPoint onRow
            = table->visualRect(table->model()->index(rowOf(QStringLiteral("chosen.txt")), 0))
                  .center();
        QContextMenuEvent opened(
            QContextMenuEvent::Mouse, onRow, table->viewport()->mapToGlobal(onRow));
        QApplication::sendEvent(table->viewport(), &opened);
        QCOMPARE(table->clickedRow(), 1);
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
        window->hide();
        // While the menu is open a tidy pass ends: a newer item comes first, and row 1 is now
        // older.txt.
        onDesktop(QStringLiteral("newest.txt"), "x", 1800000000);
        tidy();
        QCOMPARE(shown(), QStringList({ "newest.txt", "older.txt", "chosen.txt", "oldest.txt" }));

        if (action == QLatin1String("delete"))
            m_list->ClickDeleteFileAct(nullptr);
        else if (action == QLatin1String("restore"))
            m_list->ClickRestoreFileAct(nullptr);
        else
            m_list->ClickCopyFileAct(nullptr);
        QVERIFY(AppHarness::waitForWorkers());

        if (action == QLatin1String("copy")) {
            const QList<QUrl> urls = platform::Pasteboard::general().fileURLs();
            QCOMPARE(urls.size(), 1);
            QCOMPARE(urls.first().toLocalFile(), m_storage + "/chosen.txt");
            return;
        }
        QVERIFY(!exists(m_storage + "/chosen.txt"));
        QCOMPARE(exists(m_desktop + "/chosen.txt"), action == QLatin1String("restore"));
        QCOMPARE(shown(), QStringList({ "newest.txt", "older.txt", "oldest.txt" }));
        for (const char *name : { "newest.txt", "older.txt", "oldest.txt" })
            QVERIFY(exists(m_storage + '/' + QLatin1String(name)));
    }

    void rowActionsDoNothingOnceTheRecordLeftTheList()
    {
        showRecords({ "one.txt", "two.txt" });
        platform::TableView *table = m_list->theTableView;
        table->simulateRowMenu(rowOf(QStringLiteral("two.txt")));
        table->selectRow(rowOf(QStringLiteral("two.txt")));
        // A refresh makes new records of the same items: the menu's record is gone from the list.
        press(m_list->refreshBtn);
        QCOMPARE(shown().size(), 2);
        platform::Pasteboard &pasteboard = platform::Pasteboard::general();
        pasteboard.writeString(QStringLiteral("before"));
        m_list->ClickDeleteFileAct(nullptr);
        m_list->ClickRestoreFileAct(nullptr);
        m_list->CopyAction(nullptr);
        QVERIFY(AppHarness::waitForWorkers());
        QVERIFY(exists(m_storage + "/one.txt") && exists(m_storage + "/two.txt"));
        QCOMPARE(shown().size(), 2);
        QCOMPARE(pasteboard.string(), QStringLiteral("before"));
    }

    void restoreRunsOnAWorkerAndTheRowStaysUntilTheItemMoved()
    {
        showRecords({ "big.bin" });
        m_list->theTableView->simulateRowMenu(0);
        platform::FileManager::MoveSeam seam;
        seam.forceCrossDevice = true;
        std::atomic<bool> release { false };
        std::atomic<bool> copying { false };
        seam.afterCopy = [&](const QString &) {
            copying = true;
            while (!release)
                std::this_thread::yield();
        };
        FileManager::setMoveSeamForTesting(&seam);
        m_list->ClickRestoreFileAct(nullptr);
        // Back at once; while the worker copies, the row stays and the list still answers.
        QTRY_VERIFY(copying);
        QCOMPARE(shown(), QStringList { "big.bin" });
        m_list->thesearchField->setText(QStringLiteral("nothing like it"));
        m_list->controlTextDidChange({ QStringLiteral("changed"), m_list->thesearchField, {} });
        QTRY_VERIFY(shown().isEmpty());
        m_list->thesearchField->clear();
        m_list->controlTextDidChange({ QStringLiteral("changed"), m_list->thesearchField, {} });
        QCOMPARE(shown(), QStringList { "big.bin" });
        release = true;
        QVERIFY(AppHarness::waitForWorkers());
        FileManager::setMoveSeamForTesting(nullptr);
        QVERIFY(shown().isEmpty());
        QVERIFY(exists(m_desktop + "/big.bin"));
        QVERIFY(!exists(m_storage + "/big.bin"));
    }

    void copyOpenAndRevealActOnTheirRow()
    {
        onDesktop(QStringLiteral("Folder/inside.txt"));
        QVERIFY(testsupport::setModificationTime(m_desktop + "/Folder", 1700000000));
        onDesktop(QStringLiteral("file.txt"), "x", 1600000000);
        tidy();
        platform::TableView *table = m_list->theTableView;
        platform::Pasteboard &pasteboard = platform::Pasteboard::general();
        pasteboard.writeString(QStringLiteral("before"));
        table->clearSelection();
        m_list->CopyAction(nullptr); // no selected row: the pasteboard stays
        QCOMPARE(pasteboard.string(), QStringLiteral("before"));

        table->selectRow(1);
        m_list->CopyAction(nullptr);
        QCOMPARE(pasteboard.string(), m_storage + "/file.txt");
        QVERIFY(pasteboard.fileURLs().isEmpty());

        table->simulateRowMenu(0);
        m_list->ClickCopyFileAct(nullptr);
        const QList<QUrl> urls = pasteboard.fileURLs();
        QCOMPARE(urls.size(), 1);
        QCOMPARE(urls.first().toLocalFile(), m_storage + "/Folder"); // no trailing slash
        QVERIFY(!urls.first().toString().endsWith(QLatin1Char('/')));

        m_list->ClickShowInFinderAct(nullptr);
        m_list->ClickOpenFileAct(nullptr);
        table->simulateDoubleClick(1);
        const auto &recorder = m_harness->recorder();
        QCOMPARE(recorder.revealed.size(), 1);
        QCOMPARE(recorder.revealed.first().first, m_storage + "/Folder");
        QCOMPARE(recorder.revealed.first().second, m_storage);
        QCOMPARE(
            recorder.openedFiles, QStringList({ m_storage + "/Folder", m_storage + "/file.txt" }));
    }

    void fileURLCarriesANamesOwnBytes()
    {
        const QString name = platform::decodePath(QByteArray("caf\xE9 \xFF.txt"));
        const QString path = m_desktop + QLatin1Char('/') + name;
        const int fd = ::open(platform::encodePath(path).constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        tidy();
        QCOMPARE(shown(), QStringList { name });
        QVERIFY(exists(m_storage + QLatin1Char('/') + name));
        m_list->theTableView->simulateRowMenu(0);
        m_list->ClickCopyFileAct(nullptr);
        const QByteArray list = QGuiApplication::clipboard()->mimeData()->data("text/uri-list");
        QVERIFY2(list.contains("caf%E9%20%FF.txt"), list.constData());
        m_list->ClickRestoreFileAct(nullptr);
        QVERIFY(AppHarness::waitForWorkers());
        QVERIFY(exists(path));
    }

    void selectionFillsTheOneFileInfoPopover()
    {
        showRecords({ "one.txt", "two.txt" });
        QVERIFY(!m_app->theFileInfoPopver);
        m_list->theTableView->selectRow(0);
        platform::Popover *popover = m_app->theFileInfoPopver.get();
        QVERIFY(popover);
        QVERIFY(!popover->isShown());
        QCOMPARE(popover->behavior(), platform::Popover::Transient);
        m_list->theTableView->selectRow(1);
        QCOMPARE(m_app->theFileInfoPopver.get(), popover);
        QCOMPARE(m_app->fileInfoViewController->fileNamelab->text(), QStringLiteral("two.txt"));
    }

    void screenOfTheDesktopList()
    {
        const qint64 base = 1700000000;
        QVERIFY(
            testsupport::writePicture(onDesktop(QStringLiteral("Holiday.jpg")), 640, 480, "jpg"));
        testsupport::setModificationTime(m_desktop + "/Holiday.jpg", base);
        onDesktop(QStringLiteral("Quarterly Report.pdf"), "%PDF-1.4", base - 10);
        onDesktop(QStringLiteral("Invoices/march.pdf"), "%PDF-1.4");
        testsupport::setModificationTime(m_desktop + "/Invoices", base - 20);
        onDesktop(QStringLiteral("photos-2019.zip"), "PK", base - 30);
        onDesktop(QStringLiteral("notes.txt"), "notes", base - 40);
        onDesktop(QStringLiteral("setup.dmg"), "dmg", base - 50);
        tidy();
        QWidget *view = m_list->view();
        view->resize(380, 640);
        view->show();
        const QString file = testsupport::screensDir() + QStringLiteral("/desktop-list.png");
        QVERIFY(view->grab().save(file));
    }
};

DOVREL_TEST_MAIN(TestDesktopList)
#include "TestDesktopList.moc"
