#include "tests/support/CookieDatabaseBuilder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QtDebug>

#include <sqlite3.h>

#include "platform/PathCodec.h"

namespace testsupport {

SqliteFile::SqliteFile(const QString &path)
{
    if (sqlite3_open_v2(platform::encodePath(path).constData(), &m_db,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        qWarning() << "cannot create" << path << sqlite3_errmsg(m_db);
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

SqliteFile::~SqliteFile()
{
    sqlite3_close(m_db);
}

bool SqliteFile::exec(const QByteArray &sql)
{
    char *message = nullptr;
    if (!m_db || sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        qWarning() << "SQL failed:" << sql.left(120) << (message ? message : "no database");
        sqlite3_free(message);
        return false;
    }
    return true;
}

namespace {

// Binds each value in turn (QString as text, QByteArray as blob, qint64 as integer), steps and
// resets the statement.
struct Insert
{
    sqlite3_stmt *statement = nullptr;
    int next = 1;

    Insert(sqlite3 *db, const QByteArray &sql)
    {
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
            qWarning() << "cannot prepare" << sql << sqlite3_errmsg(db);
    }
    ~Insert() { sqlite3_finalize(statement); }

    Insert &text(const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(statement, next++, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert &blob(const QByteArray &value)
    {
        sqlite3_bind_blob(
            statement, next++, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert &number(qint64 value)
    {
        sqlite3_bind_int64(statement, next++, value);
        return *this;
    }
    bool run()
    {
        const bool ok = statement && sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        next = 1;
        return ok;
    }
};

const char *chromeTable(ChromeSchema schema)
{
    switch (schema) {
    case ChromeSchema::Version3:
        return "CREATE TABLE cookies (creation_utc INTEGER NOT NULL UNIQUE PRIMARY KEY,"
               "host_key TEXT NOT NULL,name TEXT NOT NULL,value TEXT NOT NULL,path TEXT NOT NULL,"
               "expires_utc INTEGER NOT NULL,secure INTEGER NOT NULL,httponly INTEGER NOT NULL,"
               "last_access_utc INTEGER NOT NULL)";
    case ChromeSchema::Version8:
        return "CREATE TABLE cookies (creation_utc INTEGER NOT NULL UNIQUE PRIMARY KEY,"
               "host_key TEXT NOT NULL,name TEXT NOT NULL,value TEXT NOT NULL,path TEXT NOT NULL,"
               "expires_utc INTEGER NOT NULL,secure INTEGER NOT NULL,httponly INTEGER NOT NULL,"
               "last_access_utc INTEGER NOT NULL,has_expires INTEGER NOT NULL DEFAULT 1,"
               "persistent INTEGER NOT NULL DEFAULT 1,priority INTEGER NOT NULL DEFAULT 1)";
    case ChromeSchema::Version9:
        return "CREATE TABLE cookies (creation_utc INTEGER NOT NULL UNIQUE PRIMARY KEY,"
               "host_key TEXT NOT NULL,name TEXT NOT NULL,value TEXT NOT NULL,path TEXT NOT NULL,"
               "expires_utc INTEGER NOT NULL,secure INTEGER NOT NULL,httponly INTEGER NOT NULL,"
               "last_access_utc INTEGER NOT NULL,has_expires INTEGER NOT NULL DEFAULT 1,"
               "persistent INTEGER NOT NULL DEFAULT 1,priority INTEGER NOT NULL DEFAULT 1,"
               "encrypted_value BLOB DEFAULT '',firstpartyonly INTEGER NOT NULL DEFAULT 0)";
    case ChromeSchema::Version11:
        return "CREATE TABLE cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,"
               "name TEXT NOT NULL,value TEXT NOT NULL,path TEXT NOT NULL,"
               "expires_utc INTEGER NOT NULL,is_secure INTEGER NOT NULL,"
               "is_httponly INTEGER NOT NULL,last_access_utc INTEGER NOT NULL,"
               "has_expires INTEGER NOT NULL DEFAULT 1,is_persistent INTEGER NOT NULL DEFAULT 1,"
               "priority INTEGER NOT NULL DEFAULT 1,encrypted_value BLOB DEFAULT '',"
               "samesite INTEGER NOT NULL DEFAULT -1,source_scheme INTEGER NOT NULL DEFAULT 0,"
               "UNIQUE (host_key, name, path))";
    case ChromeSchema::Version24:
        return "CREATE TABLE cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,"
               "top_frame_site_key TEXT NOT NULL,name TEXT NOT NULL,value TEXT NOT NULL,"
               "encrypted_value BLOB NOT NULL,path TEXT NOT NULL,expires_utc INTEGER NOT NULL,"
               "is_secure INTEGER NOT NULL,is_httponly INTEGER NOT NULL,"
               "last_access_utc INTEGER NOT NULL,has_expires INTEGER NOT NULL,"
               "is_persistent INTEGER NOT NULL,priority INTEGER NOT NULL,"
               "samesite INTEGER NOT NULL,source_scheme INTEGER NOT NULL,"
               "source_port INTEGER NOT NULL,last_update_utc INTEGER NOT NULL,"
               "source_type INTEGER NOT NULL,has_cross_site_ancestor INTEGER NOT NULL);"
               "CREATE UNIQUE INDEX cookies_unique_index ON cookies(host_key, "
               "top_frame_site_key, has_cross_site_ancestor, name, path, source_scheme, "
               "source_port)";
    }
    return "";
}

int chromeVersion(ChromeSchema schema)
{
    switch (schema) {
    case ChromeSchema::Version3:
        return 3;
    case ChromeSchema::Version8:
        return 8;
    case ChromeSchema::Version9:
        return 9;
    case ChromeSchema::Version11:
        return 11;
    case ChromeSchema::Version24:
        return 24;
    }
    return 0;
}

} // namespace

qint64 chromeTime(const QDateTime &time)
{
    return (time.toSecsSinceEpoch() + 11644473600LL) * 1000000LL;
}

bool writeChromeCookieDatabase(const QString &path, ChromeSchema schema,
    const std::vector<ChromeCookieRow> &rows, const QByteArray &journalMode)
{
    SqliteFile db(path);
    const QByteArray version = QByteArray::number(chromeVersion(schema));
    if (!db.exec("PRAGMA journal_mode=" + journalMode
            + ";"
              "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
              "INSERT INTO meta VALUES('version','"
            + version + "');INSERT INTO meta VALUES('last_compatible_version','" + version + "');"
            + chromeTable(schema) + ";BEGIN"))
        return false;
    QByteArray sql;
    switch (schema) {
    case ChromeSchema::Version3:
        sql = "INSERT INTO cookies (creation_utc,host_key,name,value,path,expires_utc,secure,"
              "httponly,last_access_utc) VALUES (?,?,?,?,?,?,?,?,?)";
        break;
    case ChromeSchema::Version8:
        sql = "INSERT INTO cookies (creation_utc,host_key,name,value,path,expires_utc,secure,"
              "httponly,last_access_utc,has_expires,persistent) VALUES (?,?,?,?,?,?,?,?,?,?,?)";
        break;
    case ChromeSchema::Version9:
        sql = "INSERT INTO cookies (creation_utc,host_key,name,value,path,expires_utc,secure,"
              "httponly,last_access_utc,has_expires,persistent,encrypted_value) "
              "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)";
        break;
    case ChromeSchema::Version11:
        sql = "INSERT INTO cookies (creation_utc,host_key,name,value,path,expires_utc,is_secure,"
              "is_httponly,last_access_utc,has_expires,is_persistent,encrypted_value) "
              "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)";
        break;
    case ChromeSchema::Version24:
        sql = "INSERT INTO cookies (creation_utc,host_key,name,value,path,expires_utc,is_secure,"
              "is_httponly,last_access_utc,has_expires,is_persistent,encrypted_value,"
              "top_frame_site_key,priority,samesite,source_scheme,source_port,"
              "last_update_utc,source_type,has_cross_site_ancestor) "
              "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,'',1,-1,2,443,?,0,0)";
        break;
    }
    Insert insert(db.handle(), sql);
    qint64 creation = chromeTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
    // Before version 4, Chrome for Mac counted its times from 1970.
    const qint64 epoch = schema == ChromeSchema::Version3 ? 11644473600000000LL : 0;
    for (const ChromeCookieRow &row : rows) {
        ++creation;
        insert.number(creation - epoch)
            .text(row.host)
            .text(row.name)
            .text(row.value)
            .text(row.path)
            .number(row.expiresUtc > 0 ? row.expiresUtc - epoch : row.expiresUtc)
            .number(row.secure)
            .number(row.httpOnly)
            .number(creation - epoch);
        if (schema == ChromeSchema::Version3) {
            if (!insert.run())
                return false;
            continue;
        }
        insert.number(row.hasExpires).number(row.hasExpires);
        if (schema != ChromeSchema::Version8)
            insert.blob(row.encryptedValue);
        if (schema == ChromeSchema::Version24)
            insert.number(creation);
        if (!insert.run())
            return false;
    }
    return db.exec("COMMIT");
}

bool writeFirefoxCookieDatabase(const QString &path, FirefoxSchema schema,
    const std::vector<FirefoxCookieRow> &rows, const QByteArray &journalMode)
{
    SqliteFile db(path);
    QByteArray table;
    QByteArray sql;
    int version = 0;
    switch (schema) {
    case FirefoxSchema::Version7:
        version = 7;
        table = "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, baseDomain TEXT, "
                "appId INTEGER DEFAULT 0, inBrowserElement INTEGER DEFAULT 0, name TEXT, "
                "value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER, "
                "creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER, "
                "CONSTRAINT moz_uniqueid UNIQUE (name, host, path, appId, inBrowserElement))";
        sql = "INSERT INTO moz_cookies (baseDomain,name,value,host,path,expiry,lastAccessed,"
              "creationTime,isSecure,isHttpOnly) VALUES (?,?,?,?,?,?,?,?,?,?)";
        break;
    case FirefoxSchema::Version9:
        version = 9;
        table = "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, baseDomain TEXT, "
                "originAttributes TEXT NOT NULL DEFAULT '', name TEXT, value TEXT, host TEXT, "
                "path TEXT, expiry INTEGER, lastAccessed INTEGER, creationTime INTEGER, "
                "isSecure INTEGER, isHttpOnly INTEGER, inBrowserElement INTEGER DEFAULT 0, "
                "sameSite INTEGER DEFAULT 0, "
                "CONSTRAINT moz_uniqueid UNIQUE (name, host, path, originAttributes))";
        sql = "INSERT INTO moz_cookies (baseDomain,name,value,host,path,expiry,lastAccessed,"
              "creationTime,isSecure,isHttpOnly) VALUES (?,?,?,?,?,?,?,?,?,?)";
        break;
    case FirefoxSchema::Version12:
    case FirefoxSchema::Version16:
        version = schema == FirefoxSchema::Version12 ? 12 : 16;
        table = "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, "
                "originAttributes TEXT NOT NULL DEFAULT '', name TEXT, value TEXT, host TEXT, "
                "path TEXT, expiry INTEGER, lastAccessed INTEGER, creationTime INTEGER, "
                "isSecure INTEGER, isHttpOnly INTEGER, inBrowserElement INTEGER DEFAULT 0, "
                "sameSite INTEGER DEFAULT 0, rawSameSite INTEGER DEFAULT 0, "
                "schemeMap INTEGER DEFAULT 0, ";
        if (schema == FirefoxSchema::Version16)
            table += "isPartitionedAttributeSet INTEGER DEFAULT 0, ";
        table += "CONSTRAINT moz_uniqueid UNIQUE (name, host, path, originAttributes))";
        sql = "INSERT INTO moz_cookies (name,value,host,path,expiry,lastAccessed,creationTime,"
              "isSecure,isHttpOnly) VALUES (?,?,?,?,?,?,?,?,?)";
        break;
    }
    if (!db.exec("PRAGMA journal_mode=" + journalMode
            + ";PRAGMA user_version=" + QByteArray::number(version) + ";" + table + ";BEGIN"))
        return false;
    Insert insert(db.handle(), sql);
    const qint64 creation = 1704067200000000LL; // microseconds
    for (const FirefoxCookieRow &row : rows) {
        if (schema == FirefoxSchema::Version7 || schema == FirefoxSchema::Version9)
            insert.text(row.baseDomain);
        insert.text(row.name)
            .text(row.value)
            .text(row.host)
            .text(row.path)
            .number(row.expiry)
            .number(creation)
            .number(creation)
            .number(row.secure)
            .number(row.httpOnly);
        if (!insert.run())
            return false;
    }
    return db.exec("COMMIT");
}

QStringList folderDigest(const QString &folder)
{
    QStringList digest;
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile file(folder + '/' + entry);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        digest << entry + ' ' + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }
    return digest;
}

BrowserProcess::BrowserProcess(const QString &path, const QByteArray &sql)
{
    m_process.start(QStringLiteral("sqlite3"), { path });
    if (!m_process.waitForStarted()) {
        qWarning() << "the sqlite3 tool is missing";
        return;
    }
    m_process.write("PRAGMA wal_autocheckpoint=0;" + sql + ";\n.print ready\n");
    QByteArray output;
    m_ready = QTest::qWaitFor(
        [&] { return (output += m_process.readAllStandardOutput()).contains("ready"); }, 60000);
}

BrowserProcess::~BrowserProcess()
{
    if (m_process.state() != QProcess::NotRunning)
        kill();
}

bool BrowserProcess::kill()
{
    m_process.kill();
    return m_process.waitForFinished(60000);
}

bool BrowserProcess::quit()
{
    m_process.closeWriteChannel();
    return m_process.waitForFinished(60000);
}

} // namespace testsupport
