#include "cookies/CookieStoreClearing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// Opens the entry as a regular file, never through a link at it; the reason when it cannot be.
QString openStoreEntry(const CookieFolderEntry &entry, int *fd, struct stat *status)
{
    if (!entry.isOpen())
        return entry.error();
    *fd = ::openat(
        entry.folder(), entry.name().constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (*fd < 0)
        return errno == ELOOP ? QStringLiteral("it is a link") : cookieFileError(errno);
    if (::fstat(*fd, status) != 0 || !S_ISREG(status->st_mode)) {
        ::close(*fd);
        *fd = -1;
        return QStringLiteral("it is not a regular file");
    }
    return QString();
}

const QString NotTheFileRead = QStringLiteral("it is not the file that was read");

} // namespace

CookieClearing clearCookieStore(const CookieStore &store, const QString &replacementPath)
{
    CookieClearing clearing;
    if (store.path.isEmpty() || store.found.finding == CookieStoreFinding::Missing) {
        clearing.failure = QStringLiteral("the read found no cookie store");
    } else if (store.found.finding != CookieStoreFinding::Store || !store.found.file) {
        clearing.failure = QStringLiteral("the read found no cookie store of its kind there");
    } else if (store.binary) {
        clearing = clearBinaryCookieFile(store.path, replacementPath, *store.found.file);
    } else {
        clearing = clearCookieDatabase(store.path, store.firefox, *store.found.file);
    }
    return clearing;
}

CookieClearing clearCookieDatabase(
    const QString &path, bool firefox, const platform::ItemIdentity &read)
{
    CookieClearing clearing;
    const auto fail = [&clearing](const QString &why) {
        clearing.failure = why;
        return clearing;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no cookie database was read"));
    {
        const CookieFolderEntry entry(path);
        int fd = -1;
        struct stat status;
        if (const QString why = openStoreEntry(entry, &fd, &status); !why.isEmpty())
            return fail(why);
        ::close(fd);
        if (quint64(status.st_dev) != read.device || quint64(status.st_ino) != read.inode)
            return fail(NotTheFileRead);
    }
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

    CookieConnection connection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW);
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

CookieClearing clearBinaryCookieFile(
    const QString &path, const QString &replacementPath, const platform::ItemIdentity &read)
{
    CookieClearing clearing;
    const auto fail = [&clearing](const QString &why) {
        clearing.failure = why;
        return clearing;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no cookie file was read"));
    const std::optional<QByteArray> replacement = replacementPath.isEmpty()
        ? std::nullopt
        : platform::FileManager::defaultManager().contentsOfRegularFileAtPath(replacementPath);
    if (!replacement)
        return fail(QStringLiteral("the replacement cookie file is missing"));

    const CookieFolderEntry entry(path);
    int fd = -1;
    struct stat status;
    if (const QString why = openStoreEntry(entry, &fd, &status); !why.isEmpty())
        return fail(why);
    const std::optional<platform::ItemIdentity> identity = platform::itemIdentityOf(fd);
    char magic[4] = {};
    const bool cookieFile = ::pread(fd, magic, sizeof magic, 0) == ssize_t(sizeof magic)
        && std::memcmp(magic, "cook", 4) == 0;
    ::close(fd);
    if (!cookieFile)
        return fail(QStringLiteral("it does not begin with \"cook\""));
    if (identity != read)
        return fail(NotTheFileRead);

    // The new file is the store's own: its owner and group (even when root clears it) and mode.
    clearing.cleared = replaceCookieFolderEntry(
        entry.folder(), entry.name(), *replacement, status.st_mode & 07777,
        CookieFileOwner { status.st_uid, status.st_gid },
        [&entry, &read] {
            return platform::itemIdentityAt(entry.folder(), entry.name()) == read ? QString()
                                                                                  : NotTheFileRead;
        },
        &clearing.failure);
    return clearing;
}
