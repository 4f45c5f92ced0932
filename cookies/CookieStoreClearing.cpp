#include "cookies/CookieStoreClearing.h"

#include <cstdio>

#include "cookies/CookieFiles.h"
#include "cookies/CookieSqlite.h"
#include "platform/FileManager.h"
#include "platform/Log.h"

void commitCookieDatabase(const QString &path)
{
    CookieConnection connection(path, SQLITE_OPEN_READWRITE);
    if (!connection)
        return;
    if (sqlite3_exec(connection, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return;
    if (sqlite3_wal_checkpoint(connection, nullptr) != SQLITE_OK) {
        std::fputs("Failed to commit\n", stdout);
        std::fflush(stdout);
    }
}

CookieClearing clearCookieDatabase(const QString &path, bool firefox)
{
    CookieClearing clearing;
    if (path.isEmpty() || !isRegularCookieFile(path)) {
        clearing.failure = QStringLiteral("no cookie database at \"%1\"").arg(path);
        return clearing;
    }
    commitCookieDatabase(path);
    CookieConnection connection(path, SQLITE_OPEN_READWRITE);
    if (connection) {
        sqlite3_busy_timeout(connection, 200);
        CookieStatement statement(
            connection, firefox ? QByteArray("delete from moz_cookies") : "delete from cookies");
        const int code = statement.step();
        clearing.cleared = code == SQLITE_DONE;
        if (!clearing.cleared)
            clearing.failure = connection.errorMessage();
    } else {
        clearing.failure = connection.errorMessage();
    }
    if (!connection || sqlite3_exec(connection, "VACUUM;", nullptr, nullptr, nullptr) != SQLITE_OK)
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
    clearing.cleared = replaceCookieFile(path, *replacement, 0600, true, &clearing.failure);
    return clearing;
}
