#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct sqlite3;

namespace testsupport {

// A database written through SQLite, for the cookie readers' tests. The file is created.
class SqliteFile
{
public:
    explicit SqliteFile(const QString &path);
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    bool isOpen() const { return m_db != nullptr; }
    // Runs statements; false (and a warning with SQLite's message) when one fails.
    bool exec(const QByteArray &sql);
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// A Chrome cookie row; times in Chrome's microseconds since 1601-01-01 UTC.
struct ChromeCookieRow
{
    QString host; // host_key
    QString name;
    QString value;
    QString path = QStringLiteral("/");
    qint64 expiresUtc = 0;
    bool secure = false;
    bool httpOnly = false;
    bool hasExpires = true;
    QByteArray encryptedValue;
};

// Chrome's cookie schemas by the version its meta table records: 3 (no has_expires; times
// counted from 1970, as Chrome for Mac wrote them before version 4), 8 (secure, no encrypted
// value), 9 (encrypted_value added), 11 (is_secure, is_httponly, is_persistent) and 24 (the
// current one, with top_frame_site_key, source_port, source_type and the rest). Rows give their
// times counted from 1601 whatever the schema.
enum class ChromeSchema { Version3, Version8, Version9, Version11, Version24 };

// Writes a Chrome "Cookies" database in the journal mode given (Chrome keeps its own in rollback
// mode). Rows are written in one transaction, in order.
bool writeChromeCookieDatabase(const QString &path, ChromeSchema schema,
    const std::vector<ChromeCookieRow> &rows, const QByteArray &journalMode = "DELETE");

qint64 chromeTime(const QDateTime &time);

// A Firefox cookie row; expiry in the unit of the schema (seconds before 16, milliseconds from).
struct FirefoxCookieRow
{
    QString baseDomain; // written only where the schema has the column
    QString host;
    QString name;
    QString value;
    QString path = QStringLiteral("/");
    qint64 expiry = 0;
    bool secure = false;
    bool httpOnly = false;
};

// Firefox's moz_cookies by schema version (PRAGMA user_version): 7 (baseDomain, appId), 9
// (baseDomain, originAttributes), 12 (no baseDomain; sameSite, rawSameSite, schemeMap) and 16
// (expiry in milliseconds, isPartitionedAttributeSet).
enum class FirefoxSchema { Version7, Version9, Version12, Version16 };

// Writes a Firefox "cookies.sqlite" in write-ahead-log mode, as Firefox keeps it, closed cleanly
// (no -wal or -shm file left) unless journalMode says otherwise.
bool writeFirefoxCookieDatabase(const QString &path, FirefoxSchema schema,
    const std::vector<FirefoxCookieRow> &rows, const QByteArray &journalMode = "WAL");

// Each entry of a folder (hidden ones too) with the SHA-256 of its bytes: what "the store and its
// -wal and -shm files are left byte for byte as they were" compares.
QStringList folderDigest(const QString &folder);

// A browser in another process: the sqlite3 tool with the database open, once it has run `sql`
// with automatic checkpoints off, so that what it wrote lies in the -wal file and its index of
// that log in the -shm file.
class BrowserProcess
{
public:
    BrowserProcess(const QString &path, const QByteArray &sql);
    ~BrowserProcess();
    BrowserProcess(const BrowserProcess &) = delete;
    BrowserProcess &operator=(const BrowserProcess &) = delete;

    bool isReady() const { return m_ready; } // started, and ran sql
    bool kill(); // ends as a browser that crashed: its -wal and -shm files stay
    bool quit(); // ends as a browser that closes its store

private:
    QProcess m_process;
    bool m_ready = false;
};

} // namespace testsupport
