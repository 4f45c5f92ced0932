#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

#include <ctime>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

#include "cookies/CookieDatabaseReader.h"
#include "cookies/CookieDateText.h"
#include "cookies/WKCookFileNode.h"
#include "platform/Log.h"
#include "platform/PathCodec.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/CookieDatabaseBuilder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TmpfsMount.h"

using namespace testsupport;

namespace {

// Eastern time with its summer time, written out so that no time-zone database is needed.
const char *const Zone = "EST5EDT,M3.2.0,M11.1.0";

QDateTime utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QString text(const std::optional<QString> &value)
{
    return value.value_or(QStringLiteral("(absent)"));
}

// host|name|path|secure|value|expiry of each record.
QStringList describe(const WKCookFileNodeList &records)
{
    QStringList lines;
    for (const auto &r : records) {
        lines << QStringList { text(r->fileHost()), text(r->fileName()), text(r->filePath()),
            r->secureValue(), text(r->fileValue()), text(r->expiredDate()) }
                     .join(QLatin1Char('|'));
    }
    return lines;
}

std::vector<ChromeCookieRow> chromeRows()
{
    ChromeCookieRow secure;
    secure.host = QStringLiteral(".example.com");
    secure.name = QStringLiteral("SID");
    secure.value = QStringLiteral("plain");
    secure.path = QStringLiteral("/account");
    secure.expiresUtc = chromeTime(utc(2030, 7, 4, 17, 5));
    secure.secure = true;
    ChromeCookieRow session;
    session.host = QStringLiteral("www.example.org");
    session.name = QStringLiteral("pref");
    session.value = QString();
    session.encryptedValue = QByteArray("v10\x01\x02\x03\x04\x05", 8);
    session.hasExpires = false;
    ChromeCookieRow old;
    old.host = QStringLiteral("old.example");
    old.name = QStringLiteral("since");
    old.value = QStringLiteral("1985");
    old.expiresUtc = chromeTime(utc(1985, 3, 1, 12, 0));
    return { secure, session, old };
}

// `count` secure rows named c0, c1, ... with values of `valueLength` characters.
std::vector<ChromeCookieRow> numberedRows(int count, int valueLength)
{
    std::vector<ChromeCookieRow> rows;
    for (int i = 0; i < count; ++i) {
        ChromeCookieRow row = chromeRows()[0];
        row.name = QStringLiteral("c%1").arg(i);
        row.value = QString(valueLength, QLatin1Char('v'));
        rows.push_back(row);
    }
    return rows;
}

std::vector<FirefoxCookieRow> firefoxRows(qint64 unit)
{
    FirefoxCookieRow secure;
    secure.baseDomain = QStringLiteral("example.com");
    secure.host = QStringLiteral(".www.example.com");
    secure.name = QStringLiteral("id");
    secure.value = QStringLiteral("42");
    secure.path = QStringLiteral("/");
    secure.expiry = utc(2030, 7, 4, 17, 5).toSecsSinceEpoch() * unit;
    secure.secure = true;
    FirefoxCookieRow plain;
    plain.baseDomain = QStringLiteral("example.net");
    plain.host = QStringLiteral("example.net");
    plain.name = QStringLiteral("lang");
    plain.value = QStringLiteral("en");
    plain.path = QStringLiteral("/docs");
    plain.expiry = utc(1985, 3, 1, 12, 0).toSecsSinceEpoch() * unit;
    return { secure, plain };
}

// Keeps a database locked the way a running browser does: exclusive locking mode, after a write.
struct BrowserLock
{
    SqliteFile db;
    explicit BrowserLock(const QString &path, const QByteArray &write)
        : db(path)
    {
        db.exec("PRAGMA locking_mode=EXCLUSIVE;" + write);
    }
};

} // namespace

class TestCookieDatabaseReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void chromeSchemasOldAndCurrent_data();
    void chromeSchemasOldAndCurrent();
    void firefoxSchemasOldAndCurrent_data();
    void firefoxSchemasOldAndCurrent();
    void expiryTexts_data();
    void expiryTexts();
    void lockedDatabaseIsReadFromACopyAndLeftUnchanged_data();
    void lockedDatabaseIsReadFromACopyAndLeftUnchanged();
    void runningFirefoxIsReadInPlaceWithItsLog();
    void walDatabaseOfAnotherProcessIsLeftUnchanged_data();
    void walDatabaseOfAnotherProcessIsLeftUnchanged();
    void cleanWalDatabaseGetsNoLogFilesBeside();
    void readVersionOfTwoAloneIsReadFromACopy_data();
    void readVersionOfTwoAloneIsReadFromACopy();
    void sparseStoreIsCopiedWithItsHoles();
    void copyThatWouldNotFitIsRefused();
    void rollbackJournalModeIsKept();
    void missingDatabaseIsNeverCreated();
    void nameThatIsNotUtf8IsReadInPlaceAndFromACopy();
    void otherBrowsersTableGivesNothing();
    void malformedDatabasesGiveWhatCanBeRead_data();
    void malformedDatabasesGiveWhatCanBeRead();
    void pageClaimingAHugeRowCountGivesWhatCanBeRead();
    void viewsAndHugeValuesEndWithinAnAddressSpaceCap_data();
    void viewsAndHugeValuesEndWithinAnAddressSpaceCap();
    void readStopsAtItsLimits();

private:
    std::unique_ptr<TempMacRoot> m_root;
    QString m_temp; // TMPDIR while a test runs: the copies must not outlive a read
};

void TestCookieDatabaseReader::initTestCase()
{
    qputenv("TZ", Zone);
    tzset();
}

void TestCookieDatabaseReader::init()
{
    m_root = std::make_unique<TempMacRoot>();
    m_temp = m_root->makeFolder(QStringLiteral("tmp"));
    qputenv("TMPDIR", QFile::encodeName(m_temp));
}

void TestCookieDatabaseReader::cleanup()
{
    QVERIFY2(folderEntries(m_temp).isEmpty(), qPrintable(folderEntries(m_temp).join(' ')));
    qunsetenv("TMPDIR");
    m_root.reset();
}

void TestCookieDatabaseReader::chromeSchemasOldAndCurrent_data()
{
    QTest::addColumn<ChromeSchema>("schema");
    QTest::addColumn<QString>("sessionValue");
    QTest::addColumn<bool>("hasExpiresColumn");
    QTest::newRow("version 3: times from 1970, no has_expires")
        << ChromeSchema::Version3 << "(absent)" << false;
    QTest::newRow("version 8: secure, no encrypted value")
        << ChromeSchema::Version8 << "(absent)" << true;
    QTest::newRow("version 9: encrypted value")
        << ChromeSchema::Version9 << "<76313001 02030405>" << true;
    QTest::newRow("version 11: is_secure")
        << ChromeSchema::Version11 << "<76313001 02030405>" << true;
    QTest::newRow("version 24: current")
        << ChromeSchema::Version24 << "<76313001 02030405>" << true;
}

void TestCookieDatabaseReader::chromeSchemasOldAndCurrent()
{
    QFETCH(ChromeSchema, schema);
    QFETCH(QString, sessionValue);
    QFETCH(bool, hasExpiresColumn);
    const QString path = m_root->path() + QStringLiteral("/Cookies");
    QVERIFY(writeChromeCookieDatabase(path, schema, chromeRows()));
    const CookieDatabaseRead read = readCookieDatabase(path, CookieBrowser::Chrome);
    QCOMPARE(describe(read.records),
        QStringList({
            ".example.com|SID|/account|YES|plain|07-04-2030 13:05",
            "www.example.org|pref|/|NO|" + sessionValue + "|(absent)",
            "old.example|since|/|NO|1985|03-01-1985 07:00",
        }));
    QVERIFY(!read.fromCopy);
    QCOMPARE(read.records[0]->hasExpired(), hasExpiresColumn);
    QVERIFY(!read.records[1]->hasExpired());
}

void TestCookieDatabaseReader::firefoxSchemasOldAndCurrent_data()
{
    QTest::addColumn<FirefoxSchema>("schema");
    QTest::addColumn<qint64>("unit");
    QTest::addColumn<QStringList>("hosts");
    const QStringList baseDomains { "example.com", "example.net" };
    const QStringList hosts { ".www.example.com", "example.net" };
    QTest::newRow("version 7: baseDomain, seconds")
        << FirefoxSchema::Version7 << 1LL << baseDomains;
    QTest::newRow("version 9: baseDomain, seconds")
        << FirefoxSchema::Version9 << 1LL << baseDomains;
    QTest::newRow("version 12: host, seconds") << FirefoxSchema::Version12 << 1LL << hosts;
    QTest::newRow("version 16: host, milliseconds") << FirefoxSchema::Version16 << 1000LL << hosts;
}

void TestCookieDatabaseReader::firefoxSchemasOldAndCurrent()
{
    QFETCH(FirefoxSchema, schema);
    QFETCH(qint64, unit);
    QFETCH(QStringList, hosts);
    const QString path = m_root->path() + QStringLiteral("/cookies.sqlite");
    QVERIFY(writeFirefoxCookieDatabase(path, schema, firefoxRows(unit)));
    const CookieDatabaseRead read = readCookieDatabase(path, CookieBrowser::Firefox);
    QCOMPARE(describe(read.records),
        QStringList({
            hosts[0] + "|id|/|YES|42|07-04-2030 13:05",
            hosts[1] + "|lang|/docs|NO|en|03-01-1985 07:00",
        }));
}

void TestCookieDatabaseReader::expiryTexts_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("summer time") << utc(2021, 7, 4, 17, 5).toSecsSinceEpoch() << "07-04-2021 13:05";
    QTest::newRow("winter time") << utc(2021, 1, 2, 3, 4).toSecsSinceEpoch() << "01-01-2021 22:04";
    QTest::newRow("before 1990, shown as it is")
        << utc(1985, 6, 1, 12, 0).toSecsSinceEpoch() << "06-01-1985 08:00";
    QTest::newRow("before 1970") << qint64(-86400 * 365) << "12-31-1968 19:00";
    QTest::newRow("year 9999") << utc(9999, 12, 31, 12, 0).toSecsSinceEpoch() << "12-31-9999 07:00";
    QTest::newRow("beyond 16 characters") << qint64(400000000000LL) << "Unkown Date";
    QTest::newRow("beyond local time") << std::numeric_limits<qint64>::max() << "Unkown Date";
}

void TestCookieDatabaseReader::expiryTexts()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(cookieDateString(cookieDateText(seconds)), text);
    // Chrome's and Firefox's own units reach the same text.
    if (seconds > 0 && seconds < 400000000000LL) {
        QCOMPARE(cookieDateString(cookieDateText(
                     secondsFromChromeTime((seconds + 11644473600LL) * 1000000 + 999999))),
            text);
        QCOMPARE(
            cookieDateString(cookieDateText(secondsFromFirefoxExpiry(seconds * 1000 + 999, 16))),
            text);
        QCOMPARE(cookieDateString(cookieDateText(secondsFromFirefoxExpiry(seconds, 15))), text);
        // A version 3 database counts from 1970, except for times already counted from 1601
        // (which, counted from 1970, would lie beyond the year 2338).
        if (seconds < 11644473600LL)
            QCOMPARE(cookieDateString(cookieDateText(secondsFromChromeTime(seconds * 1000000, 3))),
                text);
        QCOMPARE(cookieDateString(
                     cookieDateText(secondsFromChromeTime((seconds + 11644473600LL) * 1000000, 3))),
            text);
    }
}

void TestCookieDatabaseReader::lockedDatabaseIsReadFromACopyAndLeftUnchanged_data()
{
    QTest::addColumn<bool>("firefox");
    QTest::addColumn<QByteArray>("journalMode");
    QTest::newRow("Chrome, rollback journal") << false << QByteArray("DELETE");
    QTest::newRow("Chrome, truncated journal") << false << QByteArray("TRUNCATE");
    QTest::newRow("Firefox, write-ahead log") << true << QByteArray("WAL");
}

void TestCookieDatabaseReader::lockedDatabaseIsReadFromACopyAndLeftUnchanged()
{
    QFETCH(bool, firefox);
    QFETCH(QByteArray, journalMode);
    const QString folder = m_root->makeFolder(QStringLiteral("Profile"));
    const QString path = folder + QStringLiteral("/store");
    if (firefox)
        QVERIFY(writeFirefoxCookieDatabase(
            path, FirefoxSchema::Version16, firefoxRows(1000), journalMode));
    else
        QVERIFY(
            writeChromeCookieDatabase(path, ChromeSchema::Version24, chromeRows(), journalMode));

    // The browser adds a cookie and keeps the database to itself. In write-ahead-log mode the new
    // row lies only in the -wal file.
    const QByteArray write = firefox
        ? "INSERT INTO moz_cookies (name,value,host,path,expiry,isSecure) "
          "VALUES ('late','v','late.example','/',0,0)"
        : "INSERT INTO cookies (creation_utc,host_key,top_frame_site_key,name,value,"
          "encrypted_value,path,expires_utc,is_secure,is_httponly,last_access_utc,has_expires,"
          "is_persistent,priority,samesite,source_scheme,source_port,last_update_utc,"
          "source_type,has_cross_site_ancestor) VALUES (1,'late.example','','late','v',x'',"
          "'/',0,0,0,1,0,0,1,0,0,0,0,0,0)";
    BrowserLock lock(path, write);
    {
        // Another reader is shut out: the lock is real.
        sqlite3 *other = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READONLY, nullptr);
        QCOMPARE(
            sqlite3_exec(other, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr)
                & 0xFF,
            SQLITE_BUSY);
        sqlite3_close(other);
    }
    const QStringList before = folderDigest(folder);

    const CookieDatabaseRead read
        = readCookieDatabase(path, firefox ? CookieBrowser::Firefox : CookieBrowser::Chrome);
    QVERIFY(read.fromCopy);
    const QStringList described = describe(read.records);
    QCOMPARE(described.size(), firefox ? 3 : 4);
    QCOMPARE(described.last().section('|', 0, 1), QStringLiteral("late.example|late"));

    QCOMPARE(folderDigest(folder), before);
}

void TestCookieDatabaseReader::runningFirefoxIsReadInPlaceWithItsLog()
{
    const QString path = m_root->path() + QStringLiteral("/cookies.sqlite");
    QVERIFY(writeFirefoxCookieDatabase(path, FirefoxSchema::Version16, firefoxRows(1000)));
    // Firefox runs: its connection is open and a new cookie waits in the -wal file.
    SqliteFile firefox(path);
    QVERIFY(firefox.exec("PRAGMA wal_autocheckpoint=0;"
                         "INSERT INTO moz_cookies (name,value,host,path,expiry,isSecure) "
                         "VALUES ('late','v','late.example','/',0,1)"));
    QVERIFY(QFile::exists(path + "-wal") && QFile::exists(path + "-shm"));
    const QByteArray database = fileBytes(path);
    const QByteArray log = fileBytes(path + "-wal");

    const CookieDatabaseRead read = readCookieDatabase(path, CookieBrowser::Firefox);
    QVERIFY(!read.fromCopy);
    QCOMPARE(read.records.size(), size_t(3));
    QCOMPARE(read.records[2]->fileHost(), QStringLiteral("late.example"));
    QCOMPARE(read.records[2]->secureValue(), QStringLiteral("YES"));
    QCOMPARE(fileBytes(path), database);
    QCOMPARE(fileBytes(path + "-wal"), log);
}

void TestCookieDatabaseReader::walDatabaseOfAnotherProcessIsLeftUnchanged_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("the browser runs") << true;
    QTest::newRow("the browser was killed") << false;
}

void TestCookieDatabaseReader::walDatabaseOfAnotherProcessIsLeftUnchanged()
{
    QFETCH(bool, running);
    const QString folder = m_root->makeFolder(QStringLiteral("Profile"));
    const QString path = folder + QStringLiteral("/cookies.sqlite");
    QVERIFY(writeFirefoxCookieDatabase(path, FirefoxSchema::Version16, firefoxRows(1000)));
    // The browser is another process: its new cookie lies in the -wal file and the -shm file
    // holds its index of that log.
    BrowserProcess browser(path,
        "INSERT INTO moz_cookies (name,value,host,path,expiry,isSecure) "
        "VALUES ('late','v','late.example','/',0,1)");
    QVERIFY(browser.isReady());
    if (!running)
        QVERIFY(browser.kill());
    QVERIFY(folderEntries(folder).contains(QStringLiteral("cookies.sqlite-wal")));
    QVERIFY(folderEntries(folder).contains(QStringLiteral("cookies.sqlite-shm")));
    const QStringList before = folderDigest(folder);

    const CookieDatabaseRead read = readCookieDatabase(path, CookieBrowser::Firefox);
    QVERIFY(!read.fromCopy);
    QCOMPARE(read.records.size(), size_t(3));
    QCOMPARE(read.records[2]->fileHost(), QStringLiteral("late.example"));

    QCOMPARE(folderDigest(folder), before);
    if (running)
        QVERIFY(browser.quit());
}

void TestCookieDatabaseReader::cleanWalDatabaseGetsNoLogFilesBeside()
{
    const QString path = m_root->path() + QStringLiteral("/cookies.sqlite");
    QVERIFY(writeFirefoxCookieDatabase(path, FirefoxSchema::Version12, firefoxRows(1)));
    const QStringList entries = folderEntries(m_root->path());
    QVERIFY(!entries.contains(QStringLiteral("cookies.sqlite-wal")));
    const QByteArray database = fileBytes(path);

    const CookieDatabaseRead read = readCookieDatabase(path, CookieBrowser::Firefox);
    QCOMPARE(read.records.size(), size_t(2));
    QCOMPARE(folderEntries(m_root->path()), entries);
    QCOMPARE(fileBytes(path), database);
}

void TestCookieDatabaseReader::readVersionOfTwoAloneIsReadFromACopy_data()
{
    QTest::addColumn<int>("writeVersion"); // header byte 18
    QTest::addColumn<bool>("readable"); // SQLite reads the copy
    QTest::newRow("write version 1, read version 2") << 1 << true;
    QTest::newRow("write version 3, read version 2") << 3 << false;
    QTest::newRow("write version 2, read version 2") << 2 << true;
}

void TestCookieDatabaseReader::readVersionOfTwoAloneIsReadFromACopy()
{
    QFETCH(int, writeVersion);
    QFETCH(bool, readable);
    const QString folder = m_root->makeFolder(QStringLiteral("Profile"));
    const QString path = folder + QStringLiteral("/cookies.sqlite");
    QVERIFY(
        writeFirefoxCookieDatabase(path, FirefoxSchema::Version16, firefoxRows(1000), "DELETE"));
    // SQLite opens the database with its write-ahead log as soon as the read version is 2.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(18));
    const char versions[] = { char(writeVersion), 2 };
    QCOMPARE(file.write(versions, 2), 2);
    file.close();
    const QStringList before = folderDigest(folder);

    const CookieDatabaseRead read = readCookieDatabase(path, CookieBrowser::Firefox);
    QVERIFY(read.fromCopy);
    if (readable)
        QCOMPARE(read.records.size(), size_t(2));
    QCOMPARE(folderDigest(folder), before); // no -wal or -shm beside it
}

void TestCookieDatabaseReader::sparseStoreIsCopiedWithItsHoles()
{
    if (::geteuid() != 0)
        QSKIP("a temporary folder smaller than the store needs a tmpfs, mounted as root");
    // A closed write-ahead-log database (read from a copy) of 8 GiB, almost all of it a hole.
    const QString path = m_root->path() + QStringLiteral("/cookies.sqlite");
    QVERIFY(writeFirefoxCookieDatabase(path, FirefoxSchema::Version16, firefoxRows(1000)));
    QVERIFY(QFile::resize(path, qint64(8) << 30));
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    QVERIFY(quint64(status.st_blocks) * 512 < (quint64(1) << 20));

    // A dense copy would not fit in the temporary folder.
    const TmpfsMount temporary(m_temp, QStringLiteral("64m"));
    QVERIFY2(temporary.mounted(), qPrintable(temporary.error()));
    platform::LogCapture log;
    const CookieDatabaseRead read = readCookieDatabase(path, CookieBrowser::Firefox);
    QVERIFY(read.fromCopy);
    QCOMPARE(read.records.size(), size_t(2));
    QVERIFY(log.lines().isEmpty());
    QVERIFY(folderEntries(m_temp).isEmpty());
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    QCOMPARE(qint64(status.st_size), qint64(8) << 30);
}

void TestCookieDatabaseReader::copyThatWouldNotFitIsRefused()
{
    if (::geteuid() != 0)
        QSKIP("a temporary folder smaller than the store needs a tmpfs, mounted as root");
    const QString path = m_root->path() + QStringLiteral("/Cookies");
    QVERIFY(writeChromeCookieDatabase(path, ChromeSchema::Version24, numberedRows(300, 10000)));
    BrowserLock lock(path, "UPDATE meta SET value=value");

    const TmpfsMount temporary(m_temp, QStringLiteral("1m"));
    QVERIFY2(temporary.mounted(), qPrintable(temporary.error()));
    platform::LogCapture log;
    const CookieDatabaseRead read = readCookieDatabase(path, CookieBrowser::Chrome);
    QVERIFY(read.fromCopy);
    QVERIFY(read.records.empty());
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines()[0].startsWith(QStringLiteral("Did not copy \"%1\" to read it").arg(path)),
        qPrintable(log.lines()[0]));
    QVERIFY(folderEntries(m_temp).isEmpty());
}

void TestCookieDatabaseReader::rollbackJournalModeIsKept()
{
    const QString path = m_root->path() + QStringLiteral("/Cookies");
    QVERIFY(writeChromeCookieDatabase(path, ChromeSchema::Version11, chromeRows(), "DELETE"));
    const QByteArray database = fileBytes(path);
    QCOMPARE(int(database[18]), 1); // rollback journal in the header
    QCOMPARE(readCookieDatabase(path, CookieBrowser::Chrome).records.size(), size_t(3));
    QCOMPARE(fileBytes(path), database);
    SqliteFile check(path);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(check.handle(), "PRAGMA journal_mode", -1, &statement, nullptr);
    QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))),
        QByteArray("delete"));
    sqlite3_finalize(statement);
}

void TestCookieDatabaseReader::missingDatabaseIsNeverCreated()
{
    const QString missing = m_root->path() + QStringLiteral("/Default/Cookies");
    QVERIFY(readCookieDatabase(missing, CookieBrowser::Chrome).records.empty());
    QVERIFY(readCookieDatabase(m_root->path() + QStringLiteral("/Cookies"), CookieBrowser::Firefox)
                .records.empty());
    QVERIFY(readCookieDatabase(QString(), CookieBrowser::Chrome).records.empty());
    QVERIFY(readCookieDatabase(m_root->path(), CookieBrowser::Chrome).records.empty()); // a folder
    QVERIFY(!QFile::exists(missing));
    QVERIFY(!QFile::exists(m_root->path() + QStringLiteral("/Cookies")));
}

void TestCookieDatabaseReader::nameThatIsNotUtf8IsReadInPlaceAndFromACopy()
{
    // A profile folder and a file whose names hold bytes that are not UTF-8.
    const QByteArray folder = QFile::encodeName(m_root->path())
        + "/Pro\xEE"
          "fil";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const QString written = m_root->path() + QStringLiteral("/written");
    QVERIFY(writeChromeCookieDatabase(written, ChromeSchema::Version24, chromeRows()));
    const QByteArray file = folder + "/Cook\xFFies";
    QCOMPARE(::rename(QFile::encodeName(written).constData(), file.constData()), 0);
    const QString path = platform::decodePath(file);
    QVERIFY(path.contains(QChar(0xDCFF)));

    QCOMPARE(readCookieDatabase(path, CookieBrowser::Chrome).records.size(), size_t(3));
    BrowserLock lock(path, "UPDATE meta SET value=value");
    const CookieDatabaseRead locked = readCookieDatabase(path, CookieBrowser::Chrome);
    QVERIFY(locked.fromCopy);
    QCOMPARE(locked.records.size(), size_t(3));
}

void TestCookieDatabaseReader::otherBrowsersTableGivesNothing()
{
    const QString firefox = m_root->path() + QStringLiteral("/cookies.sqlite");
    QVERIFY(writeFirefoxCookieDatabase(firefox, FirefoxSchema::Version16, firefoxRows(1000)));
    QVERIFY(readCookieDatabase(firefox, CookieBrowser::Chrome).records.empty());
    const QString chrome = m_root->path() + QStringLiteral("/Cookies");
    QVERIFY(writeChromeCookieDatabase(chrome, ChromeSchema::Version24, chromeRows()));
    QVERIFY(readCookieDatabase(chrome, CookieBrowser::Firefox).records.empty());
}

void TestCookieDatabaseReader::malformedDatabasesGiveWhatCanBeRead_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<int>("truncateTo"); // a length in bytes, or -1
    QTest::addColumn<QStringList>("expected"); // null: whatever prefix could be read
    QTest::newRow("columns missing")
        << QByteArray("CREATE TABLE cookies(host_key TEXT, name TEXT);"
                      "INSERT INTO cookies VALUES('h.example','n')")
        << -1 << QStringList({ "h.example|n|(absent)|NO|(absent)|(absent)" });
    QTest::newRow("a NULL in every column")
        << QByteArray("CREATE TABLE cookies(host_key,name,path,expires_utc,secure,has_expires,"
                      "encrypted_value,value);"
                      "INSERT INTO cookies VALUES(NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL)")
        << -1 << QStringList({ "(absent)|(absent)|(absent)|NO|(absent)|(absent)" });
    QTest::newRow("texts and numbers swapped")
        << QByteArray("CREATE TABLE cookies(host_key,name,path,expires_utc,is_secure,value);"
                      "INSERT INTO cookies VALUES(1,x'ff00',x'',  'soon','yes',x'6869')")
        << -1 << QStringList({ "1||(absent)|NO|hi|(absent)" });
    QTest::newRow("no table at all") << QByteArray("CREATE TABLE other(a)") << -1 << QStringList();
    QTest::newRow("truncated to its first pages") << QByteArray() << 5 * 4096 << QStringList();
    QTest::newRow("truncated inside its header") << QByteArray() << 50 << QStringList();
}

void TestCookieDatabaseReader::malformedDatabasesGiveWhatCanBeRead()
{
    QFETCH(QByteArray, setup);
    QFETCH(int, truncateTo);
    QFETCH(QStringList, expected);
    const QString path = m_root->path() + QStringLiteral("/Cookies");
    if (truncateTo < 0) {
        SqliteFile db(path);
        QVERIFY(db.exec(setup));
    } else {
        std::vector<ChromeCookieRow> rows;
        for (int i = 0; i < 3000; ++i) {
            ChromeCookieRow row = chromeRows()[size_t(i % 3)];
            row.name += QString::number(i);
            rows.push_back(row);
        }
        QVERIFY(writeChromeCookieDatabase(path, ChromeSchema::Version24, rows));
        QVERIFY(QFile::resize(path, truncateTo));
    }
    const QByteArray before = fileBytes(path);
    const CookieDatabaseRead read = readCookieDatabase(path, CookieBrowser::Chrome);
    if (truncateTo < 0)
        QCOMPARE(describe(read.records), expected);
    else
        QVERIFY(read.records.size() < 3000);
    QCOMPARE(fileBytes(path), before);
}

void TestCookieDatabaseReader::pageClaimingAHugeRowCountGivesWhatCanBeRead()
{
    const QString path = m_root->path() + QStringLiteral("/Cookies");
    QVERIFY(writeChromeCookieDatabase(path, ChromeSchema::Version11, chromeRows()));
    qint64 root = 0;
    {
        SqliteFile db(path);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db.handle(), "SELECT rootpage FROM sqlite_master WHERE name='cookies'",
            -1, &statement, nullptr);
        QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
        root = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    // The table's one leaf page says it holds 65,535 rows.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 header = (root - 1) * 4096;
    QVERIFY(file.seek(header));
    QCOMPARE(int(file.read(1)[0]), 0x0D);
    QVERIFY(file.seek(header + 3));
    QCOMPARE(file.write("\xFF\xFF", 2), 2);
    file.close();
    const QByteArray before = fileBytes(path);
    QVERIFY(readCookieDatabase(path, CookieBrowser::Chrome).records.size() <= 3);
    QCOMPARE(fileBytes(path), before);
}

void TestCookieDatabaseReader::viewsAndHugeValuesEndWithinAnAddressSpaceCap_data()
{
    QTest::addColumn<bool>("firefox");
    QTest::addColumn<QByteArray>("schema");
    QTest::addColumn<QStringList>("names"); // what the read gives
    const QByteArray endless = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM r) ";
    QTest::newRow("Chrome: cookies is an endless recursive view") << false
                                                                  << "CREATE VIEW cookies AS "
            + endless
            + "SELECT 'h'||n AS host_key, 'n'||n AS name, '/' AS path, 0 AS expires_utc, "
              "0 AS is_secure, 1 AS has_expires, x'763130' AS encrypted_value, "
              "printf('%.*c', 1000, 'v') AS value FROM r" << QStringList();
    QTest::newRow("Firefox: moz_cookies is an endless recursive view")
        << true
        << "CREATE VIEW moz_cookies AS " + endless
            + "SELECT 'h'||n AS host, 'n'||n AS name, '/' AS path, 0 AS expiry, 0 AS isSecure, "
              "printf('%.*c', 1000, 'v') AS value FROM r"
        << QStringList();
    QTest::newRow("Chrome: cookies is a view yielding a 999 MB value")
        << false
        << QByteArray("CREATE VIEW cookies AS SELECT 'h' AS host_key, 'n' AS name, '/' AS path, "
                      "printf('%.*c', 999000000, 'v') AS value")
        << QStringList();
    QTest::newRow("Chrome: a stored value of 2 MB leaves out its row, and the read goes on")
        << false
        << QByteArray(
               "CREATE TABLE cookies(host_key TEXT, name TEXT, path TEXT, value TEXT);"
               "INSERT INTO cookies VALUES ('h', 'first', '/', 'v'), "
               "('h', 'huge', '/', printf('%.*c', 2000000, 'v')), ('h', 'after', '/', 'v'),"
               "('h', 'huge too', '/', printf('%.*c', 3000000, 'v')), ('h', 'last', '/', 'v')")
        << QStringList({ "first", "after", "last" });
}

void TestCookieDatabaseReader::viewsAndHugeValuesEndWithinAnAddressSpaceCap()
{
    QFETCH(bool, firefox);
    QFETCH(QByteArray, schema);
    QFETCH(QStringList, names);
    const QString path = m_root->path() + QStringLiteral("/store");
    {
        SqliteFile db(path);
        QVERIFY(db.exec(schema));
    }
    const QByteArray before = fileBytes(path);
    const testsupport::CappedRun run = testsupport::runWithinAddressSpace([&] {
        const CookieDatabaseRead read
            = readCookieDatabase(path, firefox ? CookieBrowser::Firefox : CookieBrowser::Chrome);
        QStringList found;
        for (const auto &record : read.records)
            found << text(record->fileName());
        return found == names && read.rowsLeftOut == (names.size() > 1 ? 2u : 0u);
    });
    QVERIFY2(run.ok, qPrintable(run.how));
    QCOMPARE(fileBytes(path), before);
}

void TestCookieDatabaseReader::readStopsAtItsLimits()
{
    const QString path = m_root->path() + QStringLiteral("/Cookies");
    QVERIFY(writeChromeCookieDatabase(path, ChromeSchema::Version24, numberedRows(10, 100)));
    const auto read = [&](size_t records, qsizetype textBytes) {
        return readCookieDatabase(path, CookieBrowser::Chrome, { records, textBytes });
    };
    const CookieDatabaseRead all = readCookieDatabase(path, CookieBrowser::Chrome);
    QCOMPARE(all.records.size(), size_t(10));
    QVERIFY(!all.limitReached);
    const CookieDatabaseRead four = read(4, CookieTextBudget);
    QCOMPARE(four.records.size(), size_t(4));
    QVERIFY(four.limitReached);
    QCOMPARE(four.records[3]->fileName(), QStringLiteral("c3"));
    // Each row holds well over 100 bytes of text: 500 bytes hold fewer than five.
    const CookieDatabaseRead budget = read(CookieRecordLimit, 500);
    QVERIFY(budget.limitReached);
    QVERIFY(!budget.records.empty() && budget.records.size() < 5);
    QVERIFY(!read(10, CookieTextBudget).limitReached);
}

DOVREL_TEST_MAIN(TestCookieDatabaseReader)

#include "TestCookieDatabaseReader.moc"
