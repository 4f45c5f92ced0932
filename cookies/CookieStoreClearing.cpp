#include "cookies/CookieStoreClearing.h"

#include <cstdio>

#include "cookies/CookieDatabaseReader.h"
#include "cookies/CookieFiles.h"
#include "cookies/CookieSqlite.h"
#include "platform/FileManager.h"
#include "platform/Log.h"

namespace {

// Switches a connection's database to write-ahead logging and checkpoints it.
void commitConnection(sqlite3 *db)
{
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    if (sqlite3_wal_checkpoint(db, nullptr) != SQLITE_OK) {
        std::fputs("Failed to commit\n", stdout);
        std::fflush(stdout);
    }
}

bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

void commitCookieDatabase(const QString &path)
{
    CookieConnection connection(path, SQLITE_OPEN_READWRITE);
    if (connection)
        commitConnection(connection);
}

CookieClearing clearCookieDatabase(const QString &path, bool firefox)
{
    CookieClearing clearing;
    const auto fail = [&clearing](const QString &why) {
        clearing.failure = why;
        return clearing;
    };
    if (path.isEmpty() || !isRegularCookieFile(path))
        return fail(QStringLiteral("no cookie database at \"%1\"").arg(path));
    const CookieBrowser browser = firefox ? CookieBrowser::Firefox : CookieBrowser::Chrome;
    const char *table = firefox ? "moz_cookies" : "cookies";

    // Nothing is changed before the store is known to hold the table as a table.
    switch (cookieTableState(path, browser)) {
    case CookieTableState::Table:
        break;
    case CookieTableState::Missing:
        return fail(QStringLiteral("no such table: %1").arg(QLatin1String(table)));
    case CookieTableState::Unreadable:
        return fail(QStringLiteral("the database cannot be read"));
    }

    CookieConnection connection(path, SQLITE_OPEN_READWRITE);
    if (!connection)
        return fail(connection.errorMessage());
    sqlite3_busy_timeout(connection, 200);
    // The rows go first, in the store's own journal mode: a delete that fails (the store locked
    // meanwhile, a trigger that refuses) is rolled back and leaves the file as it was.
    const QByteArray deleteRows = QByteArray("delete from ") + table;
    if (!exec(connection, "BEGIN IMMEDIATE"))
        return fail(connection.errorMessage());
    if (!exec(connection, deleteRows.constData()) || !exec(connection, "COMMIT")) {
        clearing.failure = connection.errorMessage();
        exec(connection, "ROLLBACK");
        return clearing;
    }
    clearing.cleared = true;
    commitConnection(connection);
    if (!exec(connection, "VACUUM;"))
        platform::log(QStringLiteral("Failed execute VACUUM"));
    return clearing;
}

CookieClearing clearBinaryCookieFile(const QString &path, const QString &replacementPath)
{
    CookieClearing clearing;
    if (path.isEmpty()) {
        clearing.failure = QStringLiteral("no cookie file was read");
        return clearing;
    }
    const std::optional<QByteArray> replacement = replacementPath.isEmpty()
        ? std::nullopt
        : platform::FileManager::defaultManager().contentsOfRegularFileAtPath(replacementPath);
    if (!replacement) {
        clearing.failure = QStringLiteral("the replacement cookie file is missing");
        return clearing;
    }
    clearing.cleared = replaceCookieFile(
        path, *replacement, 0600, true, CookieFileLink::Follow, &clearing.failure);
    return clearing;
}
