#include "cookies/CookieSqlite.h"

#include <QDir>

#include "cookies/CookieFiles.h"
#include "cookies/CookieLimits.h"

CookieConnection::CookieConnection(const QString &path, int flags)
{
    // An absolute path never reads as a "file:" URI, whatever SQLite's URI setting.
    const QByteArray name = cookieFileSystemPath(
        QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    if (name.isEmpty())
        return; // an empty name would open a private temporary database
    flags = (flags & ~(SQLITE_OPEN_CREATE | SQLITE_OPEN_URI)) | SQLITE_OPEN_NOMUTEX;
    if (flags & SQLITE_OPEN_READONLY) {
        // "file://" and an empty authority, so that even a path beginning "//" stays a path.
        const QByteArray uri = "file://" + name.toPercentEncoding("/") + "?readonly_shm=1";
        m_code = sqlite3_open_v2(uri.constData(), &m_db, flags | SQLITE_OPEN_URI, nullptr);
    } else {
        m_code = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
    }
    if (m_code == SQLITE_OK) {
        sqlite3_extended_result_codes(m_db, 1);
        // No value of the store, stored or made by its schema, can grow beyond this.
        sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, CookieValueLimit);
    }
}

CookieConnection::~CookieConnection()
{
    sqlite3_close_v2(m_db);
}

QString CookieConnection::errorMessage() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
}

CookieStatement::CookieStatement(sqlite3 *db, const QByteArray &sql)
{
    if (!db)
        return;
    m_code = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_statement, nullptr);
    if (m_code != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

CookieStatement::~CookieStatement()
{
    sqlite3_finalize(m_statement);
}
