#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

// A connection to a cookie database, closed when it goes. Opened with the flags given and never
// created: SQLITE_OPEN_CREATE is never added, so an open that fails leaves no file behind. The
// path is handed to SQLite as a plain file name; a URI is only ever one built here, with every
// byte of the path but letters, digits and "-._~/" percent-encoded, so no part of a path can read
// as a URI parameter.
//
// A read-only connection (SQLITE_OPEN_READONLY) writes nothing at all: it also maps the
// write-ahead log's index (the -shm file) read-only. Without that, SQLite would rebuild the index
// of a database whose browser is not running, and record its read marks in it while the browser
// runs, changing the -shm file's bytes by merely reading.
//
// No string or blob on the connection grows beyond CookieValueLimit bytes: a longer one, stored
// or computed (a view, a generated column), fails its statement with SQLITE_TOOBIG.
class CookieConnection
{
public:
    CookieConnection(const QString &path, int flags);
    ~CookieConnection();
    CookieConnection(const CookieConnection &) = delete;
    CookieConnection &operator=(const CookieConnection &) = delete;

    explicit operator bool() const { return m_code == SQLITE_OK; }
    operator sqlite3 *() const { return m_db; }
    int openCode() const { return m_code; }
    // SQLite's message for the last failure on this connection.
    QString errorMessage() const;

private:
    sqlite3 *m_db = nullptr;
    int m_code = SQLITE_CANTOPEN;
};

// A prepared statement, finalized when it goes.
class CookieStatement
{
public:
    CookieStatement(sqlite3 *db, const QByteArray &sql);
    ~CookieStatement();
    CookieStatement(const CookieStatement &) = delete;
    CookieStatement &operator=(const CookieStatement &) = delete;

    explicit operator bool() const { return m_statement != nullptr; }
    operator sqlite3_stmt *() const { return m_statement; }
    int prepareCode() const { return m_code; }
    int step() { return m_statement ? sqlite3_step(m_statement) : m_code; }

private:
    sqlite3_stmt *m_statement = nullptr;
    int m_code = SQLITE_ERROR;
};
