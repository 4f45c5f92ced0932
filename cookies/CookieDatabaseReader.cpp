#include "cookies/CookieDatabaseReader.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "cookies/CookieDateText.h"
#include "cookies/CookieFiles.h"
#include "cookies/CookieLimits.h"
#include "cookies/CookieSqlite.h"
#include "cookies/CookieText.h"
#include "platform/Log.h"
#include "platform/SparseCopy.h"

namespace {

// How a query over the cookie table ended.
enum class QueryEnd {
    Done, // every row read, or the table is not there
    Inaccessible, // the database could not be read as it lies: locked, or it needs writing to
    Failed, // malformed or not a database: the rows read so far are all there is
};

QueryEnd endOf(int code)
{
    switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return QueryEnd::Done;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_PERM:
        return QueryEnd::Inaccessible;
    default:
        return QueryEnd::Failed;
    }
}

const char *cookieTableName(CookieBrowser browser)
{
    return browser == CookieBrowser::Chrome ? "cookies" : "moz_cookies";
}

// Whether the database's schema holds `table` as a table of its own: not a view, whose rows are
// whatever its query makes, nor a virtual table. SQLite's names ignore ASCII case.
bool isStoredTable(sqlite3 *db, const char *table, int *code)
{
    CookieStatement statement(db,
        "SELECT 1 FROM main.sqlite_master WHERE type='table' AND rootpage>0 AND name=?1 "
        "COLLATE NOCASE");
    *code = statement.prepareCode();
    if (!statement)
        return false;
    sqlite3_bind_text(statement, 1, table, -1, SQLITE_STATIC);
    *code = statement.step();
    return *code == SQLITE_ROW;
}

// The column names of a table; empty when it has none (it does not exist).
QSet<QByteArray> tableColumns(sqlite3 *db, const char *table, int *code)
{
    QSet<QByteArray> columns;
    CookieStatement statement(db, QByteArray("PRAGMA table_info(\"") + table + "\")");
    *code = statement.prepareCode();
    if (!statement)
        return columns;
    while ((*code = statement.step()) == SQLITE_ROW) {
        if (const auto *name = sqlite3_column_text(statement, 1))
            columns.insert(QByteArray(reinterpret_cast<const char *>(name)));
    }
    return columns;
}

qint64 userVersion(sqlite3 *db)
{
    CookieStatement statement(db, "PRAGMA user_version");
    return statement && statement.step() == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
}

// Sets a text from a text column; left absent for NULL or an empty text.
bool setTextColumn(
    WKCookFields &fields, WKCookFields::Text text, sqlite3_stmt *statement, int column)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    if (!bytes || bytes[0] == 0)
        return false;
    fields.setText(text, cookieTextBytes(bytes, size_t(sqlite3_column_bytes(statement, column))));
    return true;
}

// Sets the expiry text of seconds since 1970: "Unkown Date" when it has none.
void setExpiry(WKCookFields &fields, qint64 seconds)
{
    char date[17];
    const int length = writeCookieDateText(seconds, date);
    fields.setText(WKCookFields::ExpiredDate,
        length < 0 ? QByteArrayView("Unkown Date") : QByteArrayView(date, length));
}

// The first of the names that the table has, else NULL; the names come from this file only.
QByteArray pick(const QSet<QByteArray> &columns, const std::vector<const char *> &names)
{
    for (const char *name : names) {
        if (columns.contains(QByteArray(name)))
            return QByteArray("\"") + name + '"';
    }
    return QByteArrayLiteral("NULL");
}

// What one read gathers, and how much of its bounds it has used.
struct RowsRead
{
    WKCookFileNodeList &records;
    CookieReadLimits limits;
    qsizetype textBytes = 0;
    bool limitReached = false;
    bool tableFound = false;
    size_t rowsLeftOut = 0;

    void restart()
    {
        records.clear();
        textBytes = 0;
        limitReached = false;
        tableFound = false;
        rowsLeftOut = 0;
    }
};

// Rows left out for a value over CookieValueLimit before a read gives up on the table: each one
// costs a walk over the rows before it.
constexpr size_t RowsLeftOutLimit = 1000;

// Reads every row of a cookie table, when the database holds it as a table. Each entry of
// `columns` names a column by the names it has had, the first one the table has being read; the
// first three are the host, name and path. `fill` sets the other fields from the row. The read
// stops at its limits.
//
// A row holding a value longer than CookieValueLimit fails its step (SQLITE_TOOBIG): it is left
// out and the query starts again after it. The rows an OFFSET passes over have none of their
// columns read, so the long value is never loaded again.
QueryEnd readTable(sqlite3 *db, const char *table,
    const std::vector<std::vector<const char *>> &columns,
    const std::function<void(sqlite3_stmt *, WKCookFields &)> &fill, RowsRead &read)
{
    WKCookFileNodeList &records = read.records;
    int code = SQLITE_OK;
    if (!isStoredTable(db, table, &code))
        return endOf(code);
    read.tableFound = true;
    const QSet<QByteArray> present = tableColumns(db, table, &code);
    if (present.isEmpty())
        return endOf(code);
    QByteArrayList selected;
    for (const std::vector<const char *> &names : columns)
        selected.append(pick(present, names));
    const QByteArray query = "SELECT " + selected.join(", ") + " FROM main.\"" + QByteArray(table)
        + "\" LIMIT -1 OFFSET ?1";
    for (;;) {
        CookieStatement statement(db, query);
        if (!statement)
            return endOf(statement.prepareCode());
        sqlite3_bind_int64(statement, 1, sqlite3_int64(records.size() + read.rowsLeftOut));
        const int count = sqlite3_column_count(statement);
        while ((code = statement.step()) == SQLITE_ROW) {
            if (records.size() >= read.limits.records) {
                read.limitReached = true;
                return QueryEnd::Done;
            }
            WKCookFields fields;
            // Room for every text the row can give: its texts, the description of a blob (nine
            // characters for four bytes) and an expiry text.
            qsizetype room = 16;
            for (int column = 0; column < count; ++column) {
                const int type = sqlite3_column_type(statement, column);
                if (type == SQLITE_TEXT)
                    room += sqlite3_column_bytes(statement, column);
                else if (type == SQLITE_BLOB)
                    room += 2 + qsizetype(sqlite3_column_bytes(statement, column)) * 9 / 4;
            }
            if (read.textBytes + room > read.limits.textBytes) {
                read.limitReached = true;
                return QueryEnd::Done;
            }
            read.textBytes += room;
            fields.reserveTexts(room);
            setTextColumn(fields, WKCookFields::FileHost, statement, 0);
            setTextColumn(fields, WKCookFields::FileName, statement, 1);
            setTextColumn(fields, WKCookFields::FilePath, statement, 2);
            fill(statement, fields);
            records.push_back(std::make_shared<WKCookFileNode>(std::move(fields)));
        }
        if ((code & 0xFF) != SQLITE_TOOBIG || read.rowsLeftOut >= RowsLeftOutLimit)
            break;
        ++read.rowsLeftOut;
    }
    // Rows read before a fault are kept: only a table that gave nothing is read again elsewhere.
    if (records.empty() || endOf(code) == QueryEnd::Done)
        return endOf(code);
    return QueryEnd::Failed;
}

// The schema version that Chrome's meta table records; 0 when there is none.
qint64 chromeMetaVersion(sqlite3 *db)
{
    CookieStatement statement(db, "SELECT value FROM meta WHERE key='version'");
    return statement && statement.step() == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
}

QueryEnd readChromeRows(sqlite3 *db, RowsRead &rows)
{
    const qint64 version = chromeMetaVersion(db);
    return readTable(
        db, cookieTableName(CookieBrowser::Chrome),
        { { "host_key" }, { "name" }, { "path" }, { "expires_utc" }, { "secure", "is_secure" },
            { "has_expires" }, { "encrypted_value" }, { "value" } },
        [version](sqlite3_stmt *row, WKCookFields &fields) {
            if (const qint64 expires = sqlite3_column_int64(row, 3); expires != 0)
                setExpiry(fields, secondsFromChromeTime(expires, version));
            if (sqlite3_column_int64(row, 4) != 0)
                fields.secureValue = QStringLiteral("YES");
            fields.hasExpired = sqlite3_column_int64(row, 5) == 1;
            if (!setTextColumn(fields, WKCookFields::FileValue, row, 7)) {
                const auto *bytes = static_cast<const unsigned char *>(sqlite3_column_blob(row, 6));
                const int length = sqlite3_column_bytes(row, 6);
                if (bytes && length > 0)
                    fields.setText(WKCookFields::FileValue,
                        QByteArrayView(cookieBytesDescription(bytes, length)));
            }
        },
        rows);
}

QueryEnd readFirefoxRows(sqlite3 *db, RowsRead &rows)
{
    const qint64 version = userVersion(db);
    return readTable(
        db, cookieTableName(CookieBrowser::Firefox),
        { { "baseDomain", "host" }, { "name" }, { "path" }, { "expiry" }, { "isSecure" },
            { "value" } },
        [version](sqlite3_stmt *row, WKCookFields &fields) {
            if (const qint64 expiry = sqlite3_column_int64(row, 3); expiry != 0)
                setExpiry(fields, secondsFromFirefoxExpiry(expiry, version));
            if (sqlite3_column_int64(row, 4) == 1)
                fields.secureValue = QStringLiteral("YES");
            setTextColumn(fields, WKCookFields::FileValue, row, 5);
        },
        rows);
}

using DatabaseWork = std::function<QueryEnd(sqlite3 *)>;

QueryEnd onConnection(const QString &path, int flags, const DatabaseWork &work)
{
    CookieConnection connection(path, flags);
    if (!connection)
        return endOf(connection.openCode());
    // A browser may hold the lock for a moment while it writes; a longer hold means a copy.
    sqlite3_busy_timeout(connection, 100);
    return work(connection);
}

// A descriptor closed when it goes.
class OpenFile
{
public:
    explicit OpenFile(int fd)
        : m_fd(fd)
    { }
    ~OpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    operator int() const { return m_fd; }

private:
    int m_fd;
};

// Whether reading in place would make SQLite create the -wal or -shm file beside the store: the
// header's read version (byte 19) is 2, which is all SQLite looks at to open the database with
// its write-ahead log, whatever the write version (byte 18) says, and one of the two is missing.
bool readingInPlaceWritesBeside(int store, const QString &path)
{
    unsigned char header[20] = {};
    const bool wal
        = ::pread(store, header, sizeof header, 0) == ssize_t(sizeof header) && header[19] == 2;
    return wal
        && !(isRegularCookieFile(path + QStringLiteral("-wal"))
            && isRegularCookieFile(path + QStringLiteral("-shm")));
}

// Copies the store open at `store`, and its -wal and -journal files where they are there, into a
// private temporary folder, holes kept, and runs `work` on the copy. Refused, with a log line,
// when what they take on their disk would not fit in the temporary folder's free space.
QueryEnd onCopy(int store, const QString &path, const DatabaseWork &work)
{
    struct Part
    {
        const char *suffix;
        int fd;
    };
    const OpenFile log(openRegularCookieFile(path + QStringLiteral("-wal")));
    const OpenFile journal(openRegularCookieFile(path + QStringLiteral("-journal")));
    std::vector<Part> parts { { "", store } };
    if (log >= 0)
        parts.push_back({ "-wal", log });
    if (journal >= 0)
        parts.push_back({ "-journal", journal });
    quint64 allocated = 0;
    for (const Part &part : parts)
        allocated += platform::allocatedBytes(part.fd).value_or(0);

    QTemporaryDir folder; // owner-only, removed with everything in it when this returns
    if (!folder.isValid())
        return QueryEnd::Failed;
    {
        const OpenFile temporary(::open(
            QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const std::optional<quint64> available = platform::availableBytes(temporary);
        if (!available || allocated > *available) {
            platform::log(QStringLiteral("Did not copy \"%1\" to read it: it takes %2 bytes and "
                                         "the temporary folder \"%3\" has %4 bytes free")
                              .arg(path)
                              .arg(allocated)
                              .arg(QDir::tempPath())
                              .arg(available.value_or(0)));
            return QueryEnd::Failed;
        }
    }
    const QString copy = folder.filePath(QStringLiteral("cookies.db"));
    for (const Part &part : parts) {
        const QByteArray name = QFile::encodeName(copy + QLatin1String(part.suffix));
        const OpenFile out(
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (out < 0 || !platform::copyFileContentsKeepingHoles(part.fd, out)) {
            // Without the database nothing can be read; a log that did not copy is left out.
            if (part.fd == store)
                return QueryEnd::Failed;
            ::unlink(name.constData());
        }
    }
    // Read-write, so that the copy's log can be replayed or its hot journal rolled back.
    return onConnection(copy, SQLITE_OPEN_READWRITE, work);
}

// What one look at a database found.
struct DatabaseLook
{
    bool found = false; // a regular file lay at the path
    QueryEnd end = QueryEnd::Done;
    bool fromCopy = false;
    std::optional<platform::ItemIdentity> file; // the file looked at
};

// Runs `work` on the database read-only where it lies, or, when it cannot be read there without
// writing beside it or is locked, on a private copy (`prepareCopy` runs before); nothing of the
// store is changed either way. Nothing is found at a path that names no regular file.
DatabaseLook onReadableDatabase(
    const QString &path, const DatabaseWork &work, const std::function<void()> &prepareCopy)
{
    DatabaseLook look;
    if (path.isEmpty())
        return look;
    const OpenFile store(openRegularCookieFile(path));
    if (store < 0)
        return look;
    look.found = true;
    look.file = platform::itemIdentityOf(store);
    if (!readingInPlaceWritesBeside(store, path)) {
        look.end = onConnection(path, SQLITE_OPEN_READONLY, work);
        if (look.end != QueryEnd::Inaccessible)
            return look;
    }
    prepareCopy();
    look.fromCopy = true;
    look.end = onCopy(store, path, work);
    return look;
}

} // namespace

QByteArray cookieBytesDescription(const unsigned char *bytes, int length)
{
    static const char digits[] = "0123456789abcdef";
    QByteArray text(2 + 2 * qsizetype(length) + qMax(0, length - 1) / 4, Qt::Uninitialized);
    char *out = text.data();
    *out++ = '<';
    for (int i = 0; i < length; ++i) {
        *out++ = digits[bytes[i] >> 4];
        *out++ = digits[bytes[i] & 0x0F];
        if (i % 4 == 3 && i + 1 < length)
            *out++ = ' ';
    }
    *out = '>';
    return text;
}

CookieDatabaseRead readCookieDatabase(
    const QString &path, CookieBrowser browser, const CookieReadLimits &limits)
{
    CookieDatabaseRead read;
    RowsRead rows { read.records, limits };
    const DatabaseWork work = [browser, &rows](sqlite3 *db) {
        return browser == CookieBrowser::Chrome ? readChromeRows(db, rows)
                                                : readFirefoxRows(db, rows);
    };
    const DatabaseLook look = onReadableDatabase(path, work, [&rows] { rows.restart(); });
    read.fromCopy = look.fromCopy;
    if (rows.tableFound && look.file)
        read.found = CookieReadFinding { CookieStoreFinding::Store, look.file };
    else if (look.found || anythingAtCookiePath(path))
        read.found = CookieReadFinding { CookieStoreFinding::NotAStore, std::nullopt };
    read.limitReached = rows.limitReached;
    read.rowsLeftOut = rows.rowsLeftOut;
    return read;
}

CookieTableState cookieTableState(const QString &path, CookieBrowser browser)
{
    bool table = false;
    const DatabaseLook look = onReadableDatabase(
        path,
        [browser, &table](sqlite3 *db) {
            int code = SQLITE_OK;
            table = isStoredTable(db, cookieTableName(browser), &code);
            return endOf(code);
        },
        [] {});
    if (table)
        return CookieTableState::Table;
    return look.found && look.end == QueryEnd::Done ? CookieTableState::Missing
                                                    : CookieTableState::Unreadable;
}
