#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "platform/Application.h"
#include "platform/DateText.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/ProgressIndicator.h"
#include "platform/TableView.h"
#include "tests/support/AppHarness.h"
#include "tests/support/DsStoreWriter.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Watchdog.h"
#include "trash/QDViewController.h"
#include "trash/TrashIconCache.h"
#include "trash/TrashTableModel.h"

using testsupport::AppHarness;
using testsupport::TempMacRoot;

namespace {

QString trashRelative(const QString &name)
{
    return QStringLiteral("Users/%1/.Trash/%2").arg(platform::loginName(), name);
}

QStringList shownNames(AppDelegate *app)
{
    QStringList names;
    for (const auto &record : *app->ViewArrayController->content())
        names.append(record->theFileName());
    names.sort();
    return names;
}

qsizetype rowNamed(AppDelegate *app, const QString &name)
{
    const auto &shown = *app->ViewArrayController->content();
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i]->theFileName() == name)
            return qsizetype(i);
    }
    return -1;
}

std::shared_ptr<QDTrashFileNode> recordNamed(AppDelegate *app, const QString &name)
{
    return app->ViewArrayController->objectAt(rowNamed(app, name));
}

QString cellText(AppDelegate *app, qsizetype row, const QString &column)
{
    auto cell = app->tableView_viewForTableColumn_row(app->theTableView, column, row);
    return cell && cell->text ? *cell->text : QString();
}

// Waits for a worker's state without processing events, so that no result is handed over meanwhile.
bool waitWithoutEvents(const std::function<bool()> &condition)
{
    for (int i = 0; i < 60000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Makes an item from its name's bytes, with POSIX calls, so that any name can be made.
bool writeBytes(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

bool makeSocket(const QByteArray &path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(sock); // the socket file stays
    return bound;
}

QString name(const QByteArray &bytes)
{
    return platform::decodePath(bytes);
}

} // namespace

class TestTrashScan : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;
    std::unique_ptr<AppHarness> m_harness;

    AppDelegate *launchAndScan()
    {
        m_harness = std::make_unique<AppHarness>();
        if (!m_harness->launch())
            return nullptr;
        AppDelegate *app = m_harness->app();
        app->CheckTrashSourceAction(nullptr);
        // The worker has ended too, so that it counts no more among the threads waiting to hand
        // over.
        if (!m_harness->waitForTrashScan() || !AppHarness::waitForWorkers())
            return nullptr;
        return app;
    }

private Q_SLOTS:
    void init() { m_root = std::make_unique<TempMacRoot>(); }
    void cleanup()
    {
        platform::limitThreadStartsForTesting(std::nullopt);
        m_harness.reset();
        m_root.reset();
    }

    void emptyTrashShowsAnEmptyTableAndZeroTotal()
    {
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        QCOMPARE(app->numberOfRowsInTableView(app->theTableView), 0);
        QCOMPARE(app->trashStoragelab->text(), QStringLiteral("Trash Storage - - 0.00bytes"));
        QVERIFY(app->theTrashInfoWindow->isVisible());
        QVERIFY(app->theIndProcesser->isHidden());
    }

    void scanListsHomeEntriesThenEachVolumesTrashes()
    {
        testsupport::DsStoreWriter records;
        records.addPutBack("a.txt", "Users/someone/Documents/");
        records.addPutBack("Proj", "Users/someone/Work/");
        records.writeFile(m_root->writeFile(trashRelative(".DS_Store")));
        m_root->writeFile(trashRelative("a.txt"), "hello");
        m_root->writeFile(trashRelative("Proj/inner.bin"), QByteArray(5000, 'p'));
        m_root->writeFile(trashRelative("stray.txt"), "no record");
        QFile::link(m_root->path() + "/nowhere", m_root->path() + "/" + trashRelative("dangling"));
        const QString data = m_root->addVolume("Data");
        m_root->writeFile("Volumes/Data/.Trashes/502/notes.txt", "0123456789");
        m_root->writeFile("Volumes/Data/.Trashes/501/F/inside", "x");
        m_root->writeFile("Volumes/Data/.Trashes/501/.hiddenfile", "xy");

        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        const auto &records_ = *app->trashItemsArray;

        // The home Trash in listing order (a dangling link too), then 501, then 502.
        QStringList expected;
        const auto &files = platform::FileManager::defaultManager();
        for (const QString &name : files.contentsOfDirectoryAtPath(m_root->trashPath()))
            expected.append(name.startsWith('.') ? name.mid(1) : name);
        for (const QString &name : files.contentsOfDirectoryAtPath(data + "/.Trashes/501"))
            expected.append(name.startsWith('.') ? name.mid(1) : name);
        expected.append("notes.txt");
        QStringList names;
        for (const auto &record : records_)
            names.append(record->theFileName());
        QCOMPARE(names, expected);

        quint64 total = 0;
        for (size_t i = 0; i < 5; ++i)
            total += records_[i]->filesize();
        QCOMPARE(app->trashFileSize, total);
        char buffer[100] = {};
        QCOMPARE(app->trashStoragelab->text(),
            QStringLiteral("Trash Storage - - ")
                + AppDelegate::size_to_unit_out_buffer(total, buffer));

        const auto ds = recordNamed(app, "DS_Store");
        QCOMPARE(ds->theOrignalpath(), QStringLiteral("--"));
        QVERIFY(ds->filesize() > 0);
        QVERIFY(ds->bFile());
        const auto a = recordNamed(app, "a.txt");
        QCOMPARE(a->theOrignalpath(), m_root->path() + "/Users/someone/Documents/a.txt");
        QCOMPARE(a->theFileSize(), QStringLiteral("5.00bytes"));
        QCOMPARE(a->theTrashPath(), m_root->trashPath() + "/a.txt");
        QVERIFY(a->lastModifiedDate().isValid());
        QCOMPARE(recordNamed(app, "stray.txt")->theOrignalpath(), QStringLiteral("--"));
        const auto proj = recordNamed(app, "Proj");
        QVERIFY(!proj->bFile());
        QVERIFY(proj->filesize() >= 5000 && proj->filesize() % 1024 == 0);
        QVERIFY(proj->theFilePermission().contains("(d"));

        const auto folder = recordNamed(app, "F");
        QCOMPARE(folder->theFileSize(), QStringLiteral("--"));
        QCOMPARE(folder->filesize(), quint64(0));
        QCOMPARE(folder->theOrignalpath(), data);
        const auto notes = recordNamed(app, "notes.txt");
        QCOMPARE(notes->theFileSize(), QStringLiteral("10.00bytes"));
        QCOMPARE(notes->theOrignalpath(), data);
        QCOMPARE(recordNamed(app, "hiddenfile")->theOrignalpath(), QStringLiteral("--"));
    }

    void scanOfAnOpenWindowKeepsItsPlaceAndTheLastScanWins()
    {
        m_root->writeFile(trashRelative("one"), "1");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        app->theTrashInfoWindow->move(37, 41);
        const QPoint place = app->theTrashInfoWindow->pos();

        // Two scans of two different Trashes, each waiting to hand over its result, in turn.
        const QString two = m_root->writeFile(trashRelative("two"), "2");
        app->ScanUserTrashFile();
        QVERIFY(waitWithoutEvents([] { return platform::threadsWaitingForMainThread() == 1; }));
        QVERIFY(QFile::remove(two));
        m_root->writeFile(trashRelative("three"), "3");
        app->ScanUserTrashFile();
        QVERIFY(waitWithoutEvents([] { return platform::threadsWaitingForMainThread() == 2; }));

        QVERIFY(AppHarness::waitForWorkers());
        QCOMPARE(shownNames(app), QStringList({ "one", "three" }));
        QCOMPARE(app->trashItemsArray->size(), size_t(2));
        QCOMPARE(app->theTrashInfoWindow->pos(), place);
    }

    void scanThatGetsNoThreadStopsItsSpinnerAndKeepsTheRows()
    {
        m_root->writeFile(trashRelative("one"), "1");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        m_root->writeFile(trashRelative("two"), "2");
        platform::LogCapture log;
        platform::limitThreadStartsForTesting(0);
        app->ScanUserTrashFile();
        platform::limitThreadStartsForTesting(std::nullopt);
        QCOMPARE(platform::runningDetachedThreads(), 0);
        QVERIFY(app->theIndProcesser->isHidden());
        QVERIFY(!app->theIndProcesser->isAnimating());
        QCOMPARE(log.lines().filter("Could not start a worker thread: ").size(), 1);
        // The window shows the last scan still, and its total with it.
        QCOMPARE(shownNames(app), QStringList { "one" });
        QCOMPARE(app->trashItemsArray->size(), size_t(1));
        QCOMPARE(app->trashStoragelab->text(), QStringLiteral("Trash Storage - - 1.00bytes"));
        QCOMPARE(app->trashFileSize, quint64(1));

        app->ScanUserTrashFile();
        QVERIFY(m_harness->waitForTrashScan());
        QCOMPARE(shownNames(app), QStringList({ "one", "two" }));
    }

    void backButtonRuleHoldsWhileAScanResultIsPending()
    {
        m_root->writeFile(trashRelative("top.txt"), "t");
        m_root->writeFile(trashRelative("A/f.txt"), "f");
        m_root->writeFile(trashRelative("A/B/b.txt"), "b");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        app->theTableView->simulateDoubleClick(rowNamed(app, "A"));

        // A scan starts in A's listing; until its result is handed over, B opens and back leads
        // to A's listing, which keeps the way back.
        app->ScanUserTrashFile();
        QVERIFY(waitWithoutEvents([] { return platform::threadsWaitingForMainThread() == 1; }));
        app->theTableView->simulateDoubleClick(rowNamed(app, "B"));
        QCOMPARE(shownNames(app), QStringList { "b.txt" });
        app->clickBackViewAction(nullptr);
        QCOMPARE(shownNames(app), QStringList({ "B", "f.txt" }));
        QVERIFY(app->backBtn->isVisible());

        // The hand-over shows the new top list; the button keeps its state.
        QVERIFY(m_harness->waitForTrashScan());
        QCOMPARE(shownNames(app), QStringList({ "A", "top.txt" }));
        QVERIFY(app->backBtn->isVisible());
        app->clickBackViewAction(nullptr);
        QCOMPARE(shownNames(app), QStringList({ "B", "f.txt" }));
        app->clickBackViewAction(nullptr);
        QCOMPARE(shownNames(app), QStringList({ "A", "top.txt" }));
        QVERIFY(!app->backBtn->isVisible());
    }

    void shownRowsStayUsableWhileAScanResultIsPending_data()
    {
        QTest::addColumn<QStringList>("steps");
        // After a back the table shows the previous-level list itself, after a second back the
        // root list itself: the two lists that a starting scan empties.
        QTest::newRow("previous-level list shown") << QStringList { "A", "back" };
        QTest::newRow("root list shown") << QStringList { "A", "B", "back", "back" };
    }

    void shownRowsStayUsableWhileAScanResultIsPending()
    {
        QFETCH(QStringList, steps);
        m_root->writeFile(trashRelative("top.txt"), "t");
        m_root->writeFile(trashRelative("A/B/b.txt"), "b");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        for (const QString &step : steps) {
            if (step == QLatin1String("back"))
                app->clickBackViewAction(nullptr);
            else
                app->theTableView->simulateDoubleClick(rowNamed(app, step));
        }
        QCOMPARE(shownNames(app), QStringList({ "A", "top.txt" }));

        app->ScanUserTrashFile();
        QVERIFY(waitWithoutEvents([] { return platform::threadsWaitingForMainThread() == 1; }));
        // The rows on screen still stand for their items: they count, draw and open.
        QCOMPARE(shownNames(app), QStringList({ "A", "top.txt" }));
        QCOMPARE(cellText(app, rowNamed(app, "top.txt"), "Size"), QStringLiteral("1.00bytes"));
        app->theTableView->simulateDoubleClick(rowNamed(app, "A"));
        QCOMPARE(shownNames(app), QStringList { "B" });
        QVERIFY(app->backBtn->isVisible());

        QVERIFY(m_harness->waitForTrashScan());
        QCOMPARE(shownNames(app), QStringList({ "A", "top.txt" }));
        QCOMPARE(app->numberOfRowsInTableView(app->theTableView), 2);
    }

    void navigationRemembersOneLevel_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("backShown");
        const QStringList root = { "A", "top.txt" };
        const QStringList inA = { "B", "C", "f.txt" };
        QTest::newRow("root") << QStringList() << root << false;
        QTest::newRow("open A") << QStringList { "A" } << inA << true;
        QTest::newRow("open A, back") << QStringList { "A", "back" } << root << false;
        QTest::newRow("open A, open B, back") << QStringList { "A", "B", "back" } << inA << true;
        QTest::newRow("open A, open B, back, back")
            << QStringList { "A", "B", "back", "back" } << root << false;
        QTest::newRow("open A, open B, back, open C, back")
            << QStringList { "A", "B", "back", "C", "back" } << inA << true;
        QTest::newRow("... and back again")
            << QStringList { "A", "B", "back", "C", "back", "back" } << root << false;
        QTest::newRow("double click on a file does nothing")
            << QStringList { "top.txt" } << root << false;
    }

    void navigationRemembersOneLevel()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        QFETCH(bool, backShown);
        m_root->writeFile(trashRelative("top.txt"), "t");
        m_root->writeFile(trashRelative("A/f.txt"), "f");
        m_root->writeFile(trashRelative("A/B/b.txt"), "b");
        m_root->writeFile(trashRelative("A/C/c.txt"), "c");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        for (const QString &step : steps) {
            if (step == QLatin1String("back")) {
                app->clickBackViewAction(nullptr);
            } else {
                const qsizetype row = rowNamed(app, step);
                QVERIFY2(row >= 0, qPrintable(step));
                app->theTableView->simulateDoubleClick(row);
            }
        }
        QCOMPARE(shownNames(app), shown);
        QCOMPARE(app->backBtn->isVisible(), backShown);
        QCOMPARE(app->numberOfRowsInTableView(app->theTableView), shown.size());
    }

    void folderListingRecordsCarryTheFoldersOrigin()
    {
        testsupport::DsStoreWriter records;
        records.addPutBack("Proj", "Users/u/Docs/");
        records.writeFile(m_root->writeFile(trashRelative(".DS_Store")));
        m_root->writeFile(trashRelative("Proj/.hidden"), "h");
        m_root->writeFile(trashRelative("Proj/a.txt"), "abc");
        m_root->writeFile(trashRelative("Proj/Sub/x"), "x");
        m_root->writeFile(trashRelative("Loose/a.txt"), "abc");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);

        app->theTableView->simulateRowMenu(rowNamed(app, "Proj"));
        app->OpenMenuAction(nullptr);
        const QString origin = m_root->path() + "/Users/u/Docs/Proj";
        QCOMPARE(recordNamed(app, "hidden")->theOrignalpath(), QStringLiteral("--"));
        QCOMPARE(recordNamed(app, "a.txt")->theOrignalpath(), origin + "/a.txt");
        QCOMPARE(recordNamed(app, "a.txt")->theFileSize(), QStringLiteral("3.00bytes"));
        QCOMPARE(recordNamed(app, "Sub")->theFileSize(), QStringLiteral("--"));
        QCOMPARE(recordNamed(app, "Sub")->filesize(), quint64(0));

        app->clickBackViewAction(nullptr);
        app->theTableView->simulateDoubleClick(rowNamed(app, "Loose"));
        QCOMPARE(recordNamed(app, "a.txt")->theOrignalpath(), QStringLiteral("--"));
    }

    void rowMenuOpensFilesAndRevealsItems()
    {
        m_root->writeFile(trashRelative("doc.txt"), "d");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        const qsizetype row = rowNamed(app, "doc.txt");
        app->theTableView->simulateDoubleClick(row); // a file: nothing happens
        QVERIFY(m_harness->recorder().openedFiles.isEmpty());
        app->theTableView->simulateRowMenu(row);
        app->OpenMenuAction(nullptr);
        QCOMPARE(
            m_harness->recorder().openedFiles, QStringList({ m_root->trashPath() + "/doc.txt" }));
        app->ShowinFinderAction(nullptr);
        QCOMPARE(m_harness->recorder().revealed.size(), 1);
        QCOMPARE(m_harness->recorder().revealed.first().first, m_root->trashPath() + "/doc.txt");
        QCOMPARE(m_harness->recorder().revealed.first().second, m_root->trashPath());
        app->theTableView->simulateRowMenu(-1);
        app->ShowinFinderAction(nullptr);
        QCOMPARE(m_harness->recorder().revealed.size(), 1);
    }

    void everyColumnOfTheInterfaceShowsItsTextFromTheModel()
    {
        m_root->writeFile(trashRelative("x"), "x");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        const auto record = app->ViewArrayController->objectAt(0);
        record->setTheOrignalpath("/");
        record->setLastModifiedDate(QDateTime(QDate(2017, 5, 12), QTime(10, 11, 12), Qt::UTC));
        QCOMPARE(platform::standardDateDescription(record->lastModifiedDate()),
            QStringLiteral("2017-05-12 10:11:12 +0000"));
        app->theTableView->reloadData();

        // The table's columns, as its interface file names them, each drawn with its text.
        const QStringList columns = app->theTableView->columnIdentifiers();
        QCOMPARE(columns.size(), TrashTableModel::ColumnCount);
        for (int i = 0; i < columns.size(); ++i) {
            const auto column = TrashTableModel::columnNamed(columns.at(i));
            QVERIFY2(column, qPrintable(columns.at(i)));
            QCOMPARE(app->theTableView->cellData(0, i).toString(),
                TrashTableModel::cellText(*record, *column).value_or(QString()));
        }
        QCOMPARE(cellText(app, 0, "Name"), QStringLiteral("x"));
        QCOMPARE(cellText(app, 0, "Size"), QStringLiteral("1.00bytes"));
        QVERIFY(cellText(app, 0, "Permisson").endsWith(')'));
        QCOMPARE(cellText(app, 0, "Path"), QStringLiteral("--"));
        QCOMPARE(cellText(app, 0, "Date"), QStringLiteral("2017-05-12 10:11:12"));
        // A column the table does not know gets its cell, showing nothing.
        const auto other = app->tableView_viewForTableColumn_row(app->theTableView, "Kind", 0);
        QVERIFY(other && !other->text && other->image.isNull());
    }

    void iconsKeepTheirAspect_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("at18");
        QTest::addColumn<QSize>("at32");
        QTest::newRow("wide") << QSize(400, 200) << QSize(18, 9) << QSize(32, 16);
        QTest::newRow("tall") << QSize(100, 200) << QSize(9, 18) << QSize(16, 32);
        QTest::newRow("square") << QSize(50, 50) << QSize(18, 18) << QSize(32, 32);
    }

    void iconsKeepTheirAspect()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, at18);
        QFETCH(QSize, at32);
        QCOMPARE(scaledIconSize(image, 18).toSize(), at18);
        QCOMPARE(scaledIconSize(image, 32).toSize(), at32);

        QImage picture(image, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString path = m_root->writeFile(trashRelative("picture.png"));
        QVERIFY(picture.save(path, "PNG"));
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        // The picture arrives from its decoder and replaces the kind's icon in the cell.
        auto cell = app->tableView_viewForTableColumn_row(app->theTableView, "Name", 0);
        QTRY_COMPARE(cell->image.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(cell->image.size(), at18);

        // The confirm table draws the same record at 32.
        app->protectTabController->setContent(std::make_shared<QDTrashFileNodeList>(
            QDTrashFileNodeList { app->trashItemsArray->at(0) }));
        auto confirm = app->tableView_viewForTableColumn_row(app->protectTableView, "Name", 0);
        QTRY_COMPARE(confirm->image.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(confirm->image.size(), at32);
    }

    void pictureIsDecodedOncePerModification()
    {
        QImage picture(60, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString path = m_root->writeFile(trashRelative("picture.png"));
        QVERIFY(picture.save(path, "PNG"));
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        auto *icons = TrashIconCache::of(app->theTableView);
        const auto iconOfRow = [app] {
            app->theTableView->reloadData(); // every reload makes its cells anew
            return app->tableView_viewForTableColumn_row(app->theTableView, "Name", 0)->image;
        };
        iconOfRow();
        QTRY_VERIFY(icons->isIdle());
        QCOMPARE(icons->decodesStarted(), 1);
        for (int reload = 0; reload < 3; ++reload)
            QCOMPARE(iconOfRow().pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(icons->decodesStarted(), 1);

        // Changed on disk (a new modification time): decoded again, and the new picture shows.
        picture.fill(Qt::blue);
        QVERIFY(picture.save(path, "PNG"));
        const timespec later[2] = { { 0, UTIME_OMIT }, { 2000000000, 0 } };
        QVERIFY(utimensat(AT_FDCWD, platform::encodePath(path).constData(), later, 0) == 0);
        iconOfRow();
        QTRY_VERIFY(icons->isIdle());
        QCOMPARE(icons->decodesStarted(), 2);
        QCOMPARE(iconOfRow().pixelColor(0, 0), QColor(Qt::blue));
    }

    void confirmTableCellsAndOtherTables()
    {
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        auto record = std::make_shared<QDTrashFileNode>();
        record->setTheFileName("r.txt");
        record->setTheOrignalpath("/Users/u/r.txt");
        record->setBSelected(true);
        app->protectTabController->setContent(
            std::make_shared<QDTrashFileNodeList>(QDTrashFileNodeList { record }));
        QCOMPARE(app->numberOfRowsInTableView(app->protectTableView), 1);
        QCOMPARE(app->tableView_viewForTableColumn_row(app->protectTableView, "Size", 0), nullptr);
        auto cell = app->tableView_viewForTableColumn_row(app->protectTableView, "Name", 0);
        QVERIFY(cell && cell->checkState() == std::optional<bool>(true));
        QVERIFY(cell->displayText().contains("Source Path: /Users/u/r.txt"));

        platform::TableView other;
        QCOMPARE(app->numberOfRowsInTableView(&other), 0);
        QCOMPARE(app->tableView_viewForTableColumn_row(&other, "Name", 0), nullptr);
    }

    void hostileEntriesAreListedAndDrawnWithoutBlocking()
    {
        const QByteArray trash = platform::encodePath(m_root->trashPath());
        QVERIFY(mkfifo(trash + "/fifo", 0644) == 0);
        QVERIFY(makeSocket(trash + "/socket"));
        QVERIFY(symlink("nowhere", trash + "/dangling") == 0);
        QVERIFY(symlink("loop", trash + "/loop") == 0);
        QVERIFY(symlink("fifo", trash + "/link-to-fifo") == 0);
        QVERIFY(symlink("/dev/null", trash + "/link-to-device") == 0);
        m_root->writeFile(trashRelative("folder/inside.txt"), "in");
        QVERIFY(symlink("folder", trash + "/link-to-folder") == 0);
        QVERIFY(writeBytes(trash + "/caf\xe9.txt", "latin"));
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(m_root->writeFile(trashRelative("picture.png")), "PNG"));

        testsupport::Watchdog watchdog("scanning and drawing a Trash of special items");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        // Every entry is listed, a dangling link and a link loop as files.
        QCOMPARE(shownNames(app),
            QStringList({ "caf" + QString(QChar(char16_t(0xDCE9))) + ".txt", "dangling", "fifo",
                "folder", "link-to-device", "link-to-fifo", "link-to-folder", "loop", "picture.png",
                "socket" }));
        QVERIFY(!recordNamed(app, "link-to-folder")->bFile());
        QVERIFY(recordNamed(app, "fifo")->bFile());
        QVERIFY(recordNamed(app, "dangling")->bFile());
        QVERIFY(recordNamed(app, "loop")->bFile());

        // Every row drawn, the icons of special items from their kind, the picture's its own.
        const qsizetype rows = app->numberOfRowsInTableView(app->theTableView);
        app->theTrashInfoWindow->resize(900, 600);
        QVERIFY(!app->theTrashInfoWindow->grab().isNull());
        for (qsizetype row = 0; row < rows; ++row) {
            auto cell = app->tableView_viewForTableColumn_row(app->theTableView, "Name", row);
            QVERIFY2(!cell->image.isNull(), qPrintable(cell->displayText()));
        }
        auto pictureCell = app->tableView_viewForTableColumn_row(
            app->theTableView, "Name", rowNamed(app, "picture.png"));
        QTRY_COMPARE(pictureCell->image.pixelColor(9, 4), QColor(Qt::darkGreen));
        QCOMPARE(pictureCell->image.size(), QSize(18, 9));
        auto *icons = TrashIconCache::of(app->theTableView);
        QTRY_VERIFY(icons->isIdle());
        // One decode a regular file; a FIFO, socket, device or folder is never read.
        QCOMPARE(icons->decodesStarted(), 2);
        // A special item is opened for nothing: the FIFO still has no reader waiting on it.
        app->theTableView->simulateDoubleClick(rowNamed(app, "fifo"));
        QCOMPARE(shownNames(app).size(), rows);
        // A link is never gone through, not even to a folder of the Trash: the list stays.
        app->theTableView->simulateDoubleClick(rowNamed(app, "link-to-folder"));
        QCOMPARE(shownNames(app).size(), rows);
        app->theTableView->simulateDoubleClick(rowNamed(app, "folder"));
        QCOMPARE(shownNames(app), QStringList { "inside.txt" });
    }

    void nameThatIsNotUtf8RoundTrips()
    {
        // Names written by another system: Latin-1 bytes, and bytes no encoding gives.
        const QString latin = name("caf\xe9.txt");
        const QString folder = name("D\xff");
        const QString inner = name("in\xfe.txt");
        testsupport::DsStoreWriter records;
        records.addPutBack(latin, "Users/u/Latin/");
        records.addPutBack("caf\u00e9.txt", "Users/u/Utf8/");
        records.addPutBack(folder, "Users/u/Docs/");
        records.writeFile(m_root->writeFile(trashRelative(".DS_Store")));
        const QByteArray trash = platform::encodePath(m_root->trashPath());
        QVERIFY(writeBytes(trash + "/caf\xe9.txt", "latin"));
        QVERIFY(mkdir(trash + "/D\xff", 0755) == 0);
        QVERIFY(writeBytes(trash + "/D\xff/in\xfe.txt", QByteArray(3000, 'i')));

        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        const auto file = recordNamed(app, latin);
        QVERIFY(file);
        QCOMPARE(platform::encodePath(file->theTrashPath()), trash + "/caf\xe9.txt");
        QCOMPARE(file->filesize(), quint64(5));
        const qsizetype fileRow = rowNamed(app, latin);
        QCOMPARE(cellText(app, fileRow, "Name"), QStringLiteral("caf\ufffd.txt"));
        // The lookup takes the name as it is: the record of the same-looking UTF-8 name is not it.
        QCOMPARE(platform::encodePath(file->theOrignalpath()),
            platform::encodePath(m_root->path()) + "/Users/u/Latin/caf\xe9.txt");
        QCOMPARE(cellText(app, fileRow, "Path"), m_root->path() + "/Users/u/Latin/caf\ufffd.txt");

        // The folder is measured by du, whose argument vector carries the name's real bytes.
        const auto measured = recordNamed(app, folder);
        QVERIFY(measured->filesize() >= 3000);
        QCOMPARE(app->trashFileSize,
            file->filesize() + measured->filesize() + recordNamed(app, "DS_Store")->filesize());

        app->theTableView->simulateDoubleClick(rowNamed(app, folder));
        QCOMPARE(shownNames(app), QStringList { inner });
        const auto listed = recordNamed(app, inner);
        QCOMPARE(platform::encodePath(listed->theTrashPath()), trash + "/D\xff/in\xfe.txt");
        QCOMPARE(listed->theFileSize(), QStringLiteral("3.00KB"));
        QCOMPARE(
            listed->theOrignalpath(), m_root->path() + "/Users/u/Docs/" + folder + "/" + inner);
        QCOMPARE(cellText(app, 0, "Name"), QStringLiteral("in\ufffd.txt"));
    }

    void controlCharactersInNamesStayVisible()
    {
        // One line per row: a newline drawn as nothing would show "twolines.txt", another name.
        const QString name = QStringLiteral("two\nlines.txt");
        testsupport::DsStoreWriter records;
        records.addPutBack(name, QStringLiteral("Users/u/tab\there/"));
        records.writeFile(m_root->writeFile(trashRelative(".DS_Store")));
        m_root->writeFile(trashRelative(name), "x");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        const qsizetype row = rowNamed(app, name);
        QVERIFY(row >= 0);
        QCOMPARE(cellText(app, row, "Name"), QStringLiteral("two\ufffdlines.txt"));
        QCOMPARE(cellText(app, row, "Path"),
            m_root->path() + QStringLiteral("/Users/u/tab\ufffdhere/two\ufffdlines.txt"));
        // The record keeps the real name and location, which every action works from.
        QCOMPARE(recordNamed(app, name)->theOrignalpath(),
            m_root->path() + "/Users/u/tab\there/" + name);

        app->protectTabController->setContent(
            std::make_shared<QDTrashFileNodeList>(QDTrashFileNodeList { recordNamed(app, name) }));
        auto confirm = app->tableView_viewForTableColumn_row(app->protectTableView, "Name", 0);
        QVERIFY(confirm->displayText().contains(QStringLiteral("two\ufffdlines.txt")));
        QVERIFY(!confirm->displayText().contains(QLatin1Char('\t')));
    }

    void trashWindowRendersOffscreen()
    {
        testsupport::DsStoreWriter records;
        records.addPutBack("Quarterly report.txt", "Users/someone/Documents/");
        records.addPutBack("Old Project", "Users/someone/Work/");
        records.writeFile(m_root->writeFile(trashRelative(".DS_Store")));
        m_root->writeFile(trashRelative("Quarterly report.txt"), QByteArray(2400, 'r'));
        m_root->writeFile(trashRelative("Old Project/main.c"), QByteArray(9000, 'c'));
        QImage picture(64, 40, QImage::Format_RGB32);
        picture.fill(QColor(70, 130, 180));
        picture.save(m_root->writeFile(trashRelative("photo.png")), "PNG");
        m_root->addVolume("Backup");
        m_root->writeFile("Volumes/Backup/.Trashes/501/old backup.zip", QByteArray(9000, 'b'));
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        app->theTrashInfoWindow->resize(900, 420);
        app->theTrashInfoWindow->grab(); // asks for the rows' icons; the picture's is decoded
        QTRY_VERIFY(TrashIconCache::of(app->theTableView)->isIdle());
        QCoreApplication::processEvents();
        app->theTableView->selectRow(rowNamed(app, "Old Project"));
        QVERIFY(app->theTrashInfoWindow->grab().save(testsupport::screensDir() + "/trash.png"));
    }
};

DOVREL_TEST_MAIN(TestTrashScan)
#include "TestTrashScan.moc"
