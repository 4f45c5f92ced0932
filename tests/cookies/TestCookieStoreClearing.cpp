#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>

#include <sys/stat.h>

#include "cookies/BinaryCookieReader.h"
#include "cookies/CookieStoreClearing.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/PathCodec.h"
#include "tests/support/BinaryCookieWriter.h"
#include "tests/support/CookieDatabaseBuilder.h"
#include "tests/support/TestEnvironment.h"

using namespace testsupport;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 scalar(const QString &path, const char *sql)
{
    SqliteFile db(path);
    sqlite3_stmt *statement = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

std::vector<ChromeCookieRow> manyChromeRows()
{
    std::vector<ChromeCookieRow> rows;
    for (int i = 0; i < 500; ++i) {
        ChromeCookieRow row;
        row.host = QStringLiteral("host%1.example").arg(i);
        row.name = QStringLiteral("name");
        row.value = QString(200, QLatin1Char('v'));
        rows.push_back(row);
    }
    return rows;
}

QString sampleCookies()
{
    return platform::Bundle::main().pathForResource(QStringLiteral("samplecookies"));
}

} // namespace

class TestCookieStoreClearing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_root = std::make_unique<TempMacRoot>(); }
    void cleanup() { m_root.reset(); }
    void databaseIsEmptiedAndCompacted_data();
    void databaseIsEmptiedAndCompacted();
    void lockedDatabaseIsNotCleared();
    void failedClearingLeavesTheStoreByteForByte_data();
    void failedClearingLeavesTheStoreByteForByte();
    void missingDatabaseIsNotCreated();
    void sampleCookiesIsAnEmptyCookieFile();
    void binaryFileIsReplacedBySampleCookies();
    void binaryClearingThatCannotWriteIsNotCleared();

private:
    std::unique_ptr<TempMacRoot> m_root;
};

void TestCookieStoreClearing::databaseIsEmptiedAndCompacted_data()
{
    QTest::addColumn<bool>("firefox");
    QTest::newRow("Chrome: delete from cookies") << false;
    QTest::newRow("Firefox: delete from moz_cookies") << true;
}

void TestCookieStoreClearing::databaseIsEmptiedAndCompacted()
{
    QFETCH(bool, firefox);
    const QString path = m_root->path() + QStringLiteral("/store");
    if (firefox) {
        std::vector<FirefoxCookieRow> rows;
        for (const ChromeCookieRow &chrome : manyChromeRows()) {
            FirefoxCookieRow row;
            row.host = chrome.host;
            row.name = chrome.name;
            row.value = chrome.value;
            rows.push_back(row);
        }
        QVERIFY(writeFirefoxCookieDatabase(path, FirefoxSchema::Version16, rows));
    } else {
        QVERIFY(writeChromeCookieDatabase(path, ChromeSchema::Version24, manyChromeRows()));
    }
    const char *count
        = firefox ? "SELECT count(*) FROM moz_cookies" : "SELECT count(*) FROM cookies";
    QCOMPARE(scalar(path, count), 500);
    const qint64 sizeBefore = QFileInfo(path).size();

    platform::LogCapture log;
    const CookieClearing clearing = clearCookieDatabase(path, firefox);
    QVERIFY(clearing.cleared);
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(scalar(path, count), 0);
    QCOMPARE(scalar(path, "PRAGMA freelist_count"), 0);
    QVERIFY(QFileInfo(path).size() < sizeBefore / 4);
    // Clearing writes anyway, and leaves the store in write-ahead-log mode as it always has.
    QCOMPARE(int(fileBytes(path)[18]), 2);
}

void TestCookieStoreClearing::lockedDatabaseIsNotCleared()
{
    const QString path = m_root->path() + QStringLiteral("/Cookies");
    QVERIFY(writeChromeCookieDatabase(path, ChromeSchema::Version11, manyChromeRows()));
    SqliteFile browser(path);
    QVERIFY(browser.exec("PRAGMA locking_mode=EXCLUSIVE; UPDATE meta SET value=value"));
    const QByteArray before = fileBytes(path);

    platform::LogCapture log;
    const CookieClearing clearing = clearCookieDatabase(path, false);
    QVERIFY(!clearing.cleared);
    QVERIFY(clearing.failure.contains(QLatin1String("locked")));
    QVERIFY(log.lines().isEmpty()); // nothing is compacted after a delete that failed
    QCOMPARE(fileBytes(path), before);
}

void TestCookieStoreClearing::failedClearingLeavesTheStoreByteForByte_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<bool>("firefox"); // the statement the clearing runs
    QTest::addColumn<QString>("failure");
    // A Firefox database read through the open button is cleared with Chrome's statement.
    QTest::newRow("a Firefox store a crashed browser left with its log, no cookies table")
        << "firefox" << false << "no such table: cookies";
    QTest::newRow("a Chrome store whose cookies is a view")
        << "view" << false << "no such table: cookies";
    QTest::newRow("a Firefox store whose moz_cookies is a view")
        << "firefox view" << true << "no such table: moz_cookies";
    QTest::newRow("a trigger refuses the delete") << "trigger" << false << "kept";
    QTest::newRow("not a database") << "garbage" << false << "cannot be read";
}

void TestCookieStoreClearing::failedClearingLeavesTheStoreByteForByte()
{
    QFETCH(QString, store);
    QFETCH(bool, firefox);
    QFETCH(QString, failure);
    const QString folder = m_root->makeFolder(QStringLiteral("Profile"));
    const QString path = folder + QStringLiteral("/store");
    std::unique_ptr<BrowserProcess> browser;
    if (store == QLatin1String("firefox")) {
        QVERIFY(writeFirefoxCookieDatabase(path, FirefoxSchema::Version12, { FirefoxCookieRow() }));
        browser = std::make_unique<BrowserProcess>(
            path, "INSERT INTO moz_cookies (name,host,path) VALUES ('late','late.example','/')");
        QVERIFY(browser->isReady());
        QVERIFY(browser->kill());
        QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
        QVERIFY(QFile::exists(path + QStringLiteral("-shm")));
    } else if (store == QLatin1String("view")) {
        QVERIFY(writeChromeCookieDatabase(path, ChromeSchema::Version24, manyChromeRows()));
        SqliteFile db(path);
        QVERIFY(db.exec("ALTER TABLE cookies RENAME TO stored;"
                        "CREATE VIEW cookies AS SELECT * FROM stored"));
    } else if (store == QLatin1String("firefox view")) {
        QVERIFY(writeFirefoxCookieDatabase(path, FirefoxSchema::Version16, { FirefoxCookieRow() }));
        SqliteFile db(path);
        QVERIFY(db.exec("ALTER TABLE moz_cookies RENAME TO stored;"
                        "CREATE VIEW moz_cookies AS SELECT * FROM stored"));
    } else if (store == QLatin1String("trigger")) {
        QVERIFY(writeChromeCookieDatabase(path, ChromeSchema::Version24, manyChromeRows()));
        SqliteFile db(path);
        QVERIFY(db.exec("CREATE TRIGGER keep BEFORE DELETE ON cookies "
                        "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    } else {
        m_root->writeFile(QStringLiteral("Profile/store"), QByteArray(8192, 'x'));
    }
    const QStringList before = folderDigest(folder);

    platform::LogCapture log;
    const CookieClearing clearing = clearCookieDatabase(path, firefox);
    QVERIFY(!clearing.cleared);
    QVERIFY2(clearing.failure.contains(failure), qPrintable(clearing.failure));
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(folderDigest(folder), before);
}

void TestCookieStoreClearing::missingDatabaseIsNotCreated()
{
    const QString path = m_root->path() + QStringLiteral("/Cookies");
    commitCookieDatabase(path);
    QVERIFY(!clearCookieDatabase(path, false).cleared);
    QVERIFY(!clearCookieDatabase(QString(), true).cleared);
    QVERIFY(!QFile::exists(path));
}

void TestCookieStoreClearing::sampleCookiesIsAnEmptyCookieFile()
{
    const QByteArray bytes = fileBytes(sampleCookies());
    QCOMPARE(bytes, BinaryCookieWriter().toBytes()); // the layout Safari writes, with no page
    CookieMemoryBytes memory(bytes);
    const BinaryCookieRead read = readBinaryCookies(memory);
    QVERIFY(read.records.empty());
    QVERIFY(read.pageSizes.isEmpty());
}

void TestCookieStoreClearing::binaryFileIsReplacedBySampleCookies()
{
    BinaryCookieWriter writer;
    BinaryCookie cookie;
    cookie.host = "h";
    cookie.name = "n";
    cookie.value = "v";
    writer.add(cookie);
    const QString path
        = m_root->writeFile(QStringLiteral("Cookies.binarycookies"), writer.toBytes());
    QVERIFY(clearBinaryCookieFile(path, sampleCookies()).cleared);
    QCOMPARE(fileBytes(path), fileBytes(sampleCookies()));
    CookieFileBytes file(path);
    QVERIFY(readBinaryCookies(file).records.empty());

    // A store that the read did not find is made from the sample.
    const QString missing = m_root->makeFolder(QStringLiteral("Library/Cookies"))
        + QStringLiteral("/Cookies.binarycookies");
    QVERIFY(clearBinaryCookieFile(missing, sampleCookies()).cleared);
    QCOMPARE(fileBytes(missing), fileBytes(sampleCookies()));

    // A name that is not UTF-8 is replaced like any other.
    const QByteArray odd = QFile::encodeName(m_root->path()) + "/Cookies\xE9.binarycookies";
    QVERIFY(QFile::copy(path, m_root->path() + QStringLiteral("/plain")));
    QCOMPARE(::rename(QFile::encodeName(m_root->path() + QStringLiteral("/plain")).constData(),
                 odd.constData()),
        0);
    QVERIFY(clearBinaryCookieFile(platform::decodePath(odd), sampleCookies()).cleared);
    QCOMPARE(platform::FileManager::defaultManager().contentsOfRegularFileAtPath(
                 platform::decodePath(odd)),
        fileBytes(sampleCookies()));

    // Through a link, the file it points to is replaced and the link stays.
    const QString link = m_root->path() + QStringLiteral("/link");
    QVERIFY(QFile::link(path, link));
    QFile::resize(path, 0);
    QVERIFY(clearBinaryCookieFile(link, sampleCookies()).cleared);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(fileBytes(path), fileBytes(sampleCookies()));
}

void TestCookieStoreClearing::binaryClearingThatCannotWriteIsNotCleared()
{
    const QString path = m_root->writeFile(QStringLiteral("Cookies.binarycookies"), "cook....");
    QVERIFY(!clearBinaryCookieFile(path, m_root->path() + QStringLiteral("/no-sample")).cleared);
    QVERIFY(!clearBinaryCookieFile(QString(), sampleCookies()).cleared);
    QVERIFY(!clearBinaryCookieFile(
        m_root->path() + QStringLiteral("/no/such/folder/file"), sampleCookies())
                 .cleared);
    const QString fifo = m_root->path() + QStringLiteral("/fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(!clearBinaryCookieFile(fifo, sampleCookies()).cleared);
    QVERIFY(!QFileInfo(fifo).isFile());
    QCOMPARE(fileBytes(path), QByteArray("cook...."));
}

DOVREL_TEST_MAIN(TestCookieStoreClearing)

#include "TestCookieStoreClearing.moc"
