#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cookies/BinaryCookieReader.h"
#include "cookies/CookieDatabaseReader.h"
#include "cookies/CookieStoreClearing.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/PathCodec.h"
#include "tests/support/BinaryCookieWriter.h"
#include "tests/support/CookieDatabaseBuilder.h"
#include "tests/support/SwapAttack.h"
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

QByteArray cookieFile(const QByteArray &name = "n")
{
    BinaryCookie cookie;
    cookie.host = "h";
    cookie.name = name;
    cookie.value = "v";
    return BinaryCookieWriter().add(cookie).toBytes();
}

// The store as a read of it finds it, the way the viewer's readers record it.
CookieStore binaryStore(const QString &path)
{
    return CookieStore { path, true, false, readBinaryCookieFile(path).found };
}

CookieStore databaseStore(const QString &path, bool firefox)
{
    return CookieStore { path, false, firefox,
        readCookieDatabase(path, firefox ? CookieBrowser::Firefox : CookieBrowser::Chrome).found };
}

// The identity of the file at path, as a read that opened it takes it.
platform::ItemIdentity identityOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const std::optional<platform::ItemIdentity> identity = platform::itemIdentityOf(fd);
    ::close(fd);
    return identity.value_or(platform::ItemIdentity());
}

struct Ownership
{
    uid_t uid;
    gid_t gid;
    mode_t mode;
    bool operator==(const Ownership &) const = default;
};

std::optional<Ownership> ownershipOf(const QString &path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return Ownership { status.st_uid, status.st_gid, mode_t(status.st_mode & 07777) };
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
    void onlyAStoreReadAsItsKindIsCleared_data();
    void onlyAStoreReadAsItsKindIsCleared();
    void replacedStoreKeepsItsOwnerGroupAndMode_data();
    void replacedStoreKeepsItsOwnerGroupAndMode();
    void unprivilegedClearingKeepsOwnershipOrRefuses();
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
    const CookieStore store = databaseStore(path, firefox);
    QCOMPARE(store.found.finding, CookieStoreFinding::Store);
    const CookieClearing clearing = clearCookieStore(store, sampleCookies());
    QVERIFY2(clearing.cleared, qPrintable(clearing.failure));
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
    const CookieClearing clearing = clearCookieDatabase(path, false, identityOf(path));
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

    // The table is looked for again when the store is cleared, whatever the read found.
    platform::LogCapture log;
    const CookieClearing clearing = clearCookieDatabase(path, firefox, identityOf(path));
    QVERIFY(!clearing.cleared);
    QVERIFY2(clearing.failure.contains(failure), qPrintable(clearing.failure));
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(folderDigest(folder), before);
    // Where the table is missing a read finds no store of its kind, so the viewer does not even
    // try.
    QCOMPARE(databaseStore(path, firefox).found.finding == CookieStoreFinding::Store,
        store == QLatin1String("trigger"));
    QCOMPARE(folderDigest(folder), before);
}

void TestCookieStoreClearing::missingDatabaseIsNotCreated()
{
    const QString path = m_root->path() + QStringLiteral("/Cookies");
    commitCookieDatabase(path);
    QCOMPARE(databaseStore(path, false).found.finding, CookieStoreFinding::Missing);
    QVERIFY(!clearCookieStore(databaseStore(path, false), sampleCookies()).cleared);
    QVERIFY(!clearCookieDatabase(path, false, platform::ItemIdentity()).cleared);
    QVERIFY(!clearCookieDatabase(QString(), true, platform::ItemIdentity()).cleared);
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
    // A cleared store is a store still, and can be cleared again.
    QCOMPARE(readBinaryCookieFile(sampleCookies()).found.finding, CookieStoreFinding::Store);
}

void TestCookieStoreClearing::binaryFileIsReplacedBySampleCookies()
{
    const QString path = m_root->writeFile(QStringLiteral("Cookies.binarycookies"), cookieFile());
    const CookieClearing clearing = clearCookieStore(binaryStore(path), sampleCookies());
    QVERIFY2(clearing.cleared, qPrintable(clearing.failure));
    QCOMPARE(fileBytes(path), fileBytes(sampleCookies()));
    QVERIFY(readBinaryCookieFile(path).records.empty());
    QCOMPARE(QDir(m_root->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({ "Cookies.binarycookies", "Users", "Volumes" }));

    // A name that is not UTF-8 is replaced like any other.
    const QByteArray odd = QFile::encodeName(m_root->path()) + "/Cookies\xE9.binarycookies";
    QVERIFY(QFile::copy(path, m_root->path() + QStringLiteral("/plain")));
    QCOMPARE(::rename(QFile::encodeName(m_root->path() + QStringLiteral("/plain")).constData(),
                 odd.constData()),
        0);
    const QString oddPath = platform::decodePath(odd);
    QVERIFY(clearCookieStore(binaryStore(oddPath), sampleCookies()).cleared);
    QCOMPARE(platform::FileManager::defaultManager().contentsOfRegularFileAtPath(oddPath),
        fileBytes(sampleCookies()));
}

void TestCookieStoreClearing::onlyAStoreReadAsItsKindIsCleared_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("failure");
    QTest::newRow("a text file") << "text"
                                 << "no cookie store of its kind";
    QTest::newRow("a text that begins with cook") << "cook text"
                                                  << "no cookie store of its kind";
    QTest::newRow("a cookie file cut inside a record") << "cut"
                                                       << "no cookie store of its kind";
    QTest::newRow("cookie records without the magic") << "no magic"
                                                      << "no cookie store of its kind";
    QTest::newRow("a link to a document") << "link to text"
                                          << "no cookie store of its kind";
    QTest::newRow("a link to a cookie file") << "link to store"
                                             << "it is a link";
    QTest::newRow("a link to a cookie database") << "link to database"
                                                 << "it is a link";
    QTest::newRow("a store replaced by another after the read") << "replaced"
                                                                << "not the file that was read";
    QTest::newRow("a store swapped for a link after the read") << "swapped"
                                                               << "it is a link";
    QTest::newRow("a store rewritten as a text after the read") << "rewritten"
                                                                << "does not begin with \"cook\"";
    QTest::newRow("a database replaced by another after the read") << "database replaced"
                                                                   << "not the file that was read";
    QTest::newRow("a missing store") << "missing"
                                     << "found no cookie store";
}

void TestCookieStoreClearing::onlyAStoreReadAsItsKindIsCleared()
{
    QFETCH(QString, kind);
    QFETCH(QString, failure);
    const QString folder = m_root->makeFolder(QStringLiteral("Library/Cookies"));
    const QString path = folder + QStringLiteral("/Cookies.binarycookies");
    const QString documents = m_root->makeFolder(QStringLiteral("Documents"));
    const QString thesis = documents + QStringLiteral("/thesis.pdf");
    m_root->writeFile(QStringLiteral("Documents/thesis.pdf"), "%PDF-1.7 a thesis");
    const QString elsewhere = documents + QStringLiteral("/Cookies.binarycookies");
    m_root->writeFile(QStringLiteral("Documents/Cookies.binarycookies"), cookieFile("elsewhere"));
    const QString database = documents + QStringLiteral("/Cookies");
    QVERIFY(writeChromeCookieDatabase(database, ChromeSchema::Version24, manyChromeRows()));

    bool binary = true;
    CookieStore store;
    if (kind == "text") {
        m_root->writeFile(QStringLiteral("Library/Cookies/Cookies.binarycookies"), "my notes");
    } else if (kind == "cook text") {
        m_root->writeFile(QStringLiteral("Library/Cookies/Cookies.binarycookies"), "cookery notes");
    } else if (kind == "cut") {
        m_root->writeFile(
            QStringLiteral("Library/Cookies/Cookies.binarycookies"), cookieFile().left(60));
    } else if (kind == "no magic") {
        m_root->writeFile(
            QStringLiteral("Library/Cookies/Cookies.binarycookies"), "kooc" + cookieFile().mid(4));
    } else if (kind == "link to text") {
        QVERIFY(QFile::link(thesis, path));
    } else if (kind == "link to store") {
        QVERIFY(QFile::link(elsewhere, path));
    } else if (kind == "link to database") {
        QVERIFY(QFile::link(database, path));
        binary = false;
    } else if (kind == "missing") {
        // nothing at the path
    } else {
        m_root->writeFile(QStringLiteral("Library/Cookies/Cookies.binarycookies"), cookieFile());
    }
    store = binary ? binaryStore(path) : databaseStore(path, false);
    if (kind.startsWith("link to s") || kind == "link to database")
        QCOMPARE(store.found.finding, CookieStoreFinding::Store); // what the link leads to reads
    // What happens between the read and the clearing.
    if (kind == "replaced") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::copy(elsewhere, path));
    } else if (kind == "swapped") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(elsewhere, path));
    } else if (kind == "rewritten") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.write("text") == 4);
    } else if (kind == "database replaced") {
        store = databaseStore(database, false);
        QVERIFY(QFile::rename(database, database + QStringLiteral(".old")));
        QVERIFY(QFile::copy(database + QStringLiteral(".old"), database));
        QVERIFY(QFile::remove(database + QStringLiteral(".old")));
    }
    const QByteArray cookiesBefore = treeDigest(folder);
    const QByteArray documentsBefore = treeDigest(documents);

    const CookieClearing clearing = clearCookieStore(store, sampleCookies());
    QVERIFY(!clearing.cleared);
    QVERIFY2(clearing.failure.contains(failure), qPrintable(clearing.failure));
    QCOMPARE(treeDigest(folder), cookiesBefore);
    QCOMPARE(treeDigest(documents), documentsBefore);
    QCOMPARE(readCookieDatabase(database, CookieBrowser::Chrome).records.size(), size_t(500));
}

void TestCookieStoreClearing::replacedStoreKeepsItsOwnerGroupAndMode_data()
{
    QTest::addColumn<bool>("otherOwner");
    QTest::addColumn<int>("mode");
    QTest::newRow("the user's own store, mode 640") << false << 0640;
    QTest::newRow("as root, a store of another user, mode 600") << true << 0600;
    QTest::newRow("as root, a store of another user, mode 604") << true << 0604;
}

void TestCookieStoreClearing::replacedStoreKeepsItsOwnerGroupAndMode()
{
    QFETCH(bool, otherOwner);
    QFETCH(int, mode);
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (otherOwner && (::geteuid() != 0 || !unprivilegedUser(&uid, &gid)))
        QSKIP("a store of another user is cleared by root only, and needs the user nobody");
    const QString path = m_root->writeFile(QStringLiteral("Cookies.binarycookies"), cookieFile());
    QCOMPARE(::chown(QFile::encodeName(path).constData(), uid, gid), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);

    const CookieClearing clearing = clearCookieStore(binaryStore(path), sampleCookies());
    QVERIFY2(clearing.cleared, qPrintable(clearing.failure));
    QCOMPARE(fileBytes(path), fileBytes(sampleCookies()));
    QCOMPARE(ownershipOf(path), std::optional(Ownership { uid, gid, mode_t(mode) }));
}

void TestCookieStoreClearing::unprivilegedClearingKeepsOwnershipOrRefuses()
{
    uid_t uid = 0;
    gid_t gid = 0;
    if (::geteuid() != 0 || !unprivilegedUser(&uid, &gid))
        QSKIP("needs root, to drop to the user nobody");
    // A folder of nobody's with nobody's store and one of root's in it.
    QCOMPARE(::chmod(QFile::encodeName(m_root->path()).constData(), 0755), 0);
    const QString folder = m_root->makeFolder(QStringLiteral("Library"));
    QCOMPARE(::chown(QFile::encodeName(folder).constData(), uid, gid), 0);
    const QString own = m_root->writeFile(QStringLiteral("Library/own"), cookieFile());
    const QString roots = m_root->writeFile(QStringLiteral("Library/roots"), cookieFile());
    QCOMPARE(::chown(QFile::encodeName(own).constData(), uid, gid), 0);
    QCOMPARE(::chmod(QFile::encodeName(own).constData(), 0640), 0);
    QCOMPARE(::chmod(QFile::encodeName(roots).constData(), 0644), 0);
    const QString sample = m_root->writeFile(QStringLiteral("sample"), fileBytes(sampleCookies()));
    QCOMPARE(::chmod(QFile::encodeName(sample).constData(), 0644), 0);
    const QByteArray rootsBefore = fileBytes(roots);

    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(10);
        // Nobody's own store is cleared and stays theirs; root's cannot stay root's, so it stays.
        if (!clearCookieStore(binaryStore(own), sample).cleared)
            ::_exit(11);
        const CookieClearing refused = clearCookieStore(binaryStore(roots), sample);
        ::_exit(refused.cleared ? 12 : 0);
    }
    int status = -1;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(fileBytes(own), fileBytes(sampleCookies()));
    QCOMPARE(ownershipOf(own), std::optional(Ownership { uid, gid, 0640 }));
    QCOMPARE(fileBytes(roots), rootsBefore);
    QCOMPARE(ownershipOf(roots), std::optional(Ownership { 0, 0, 0644 }));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({ "own", "roots" }));
}

void TestCookieStoreClearing::binaryClearingThatCannotWriteIsNotCleared()
{
    const QString path = m_root->writeFile(QStringLiteral("Cookies.binarycookies"), cookieFile());
    const CookieStore store = binaryStore(path);
    QVERIFY(!clearCookieStore(store, m_root->path() + QStringLiteral("/no-sample")).cleared);
    QVERIFY(!clearCookieStore(CookieStore(), sampleCookies()).cleared);
    const QString fifo = m_root->path() + QStringLiteral("/fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(binaryStore(fifo).found.finding, CookieStoreFinding::NotAStore);
    QVERIFY(!clearBinaryCookieFile(fifo, sampleCookies(), identityOf(path)).cleared);
    QVERIFY(!QFileInfo(fifo).isFile());
    QCOMPARE(fileBytes(path), cookieFile());
}

DOVREL_TEST_MAIN(TestCookieStoreClearing)

#include "TestCookieStoreClearing.moc"
