#pragma once

#include <QString>

#include "cookies/CookieLimits.h"
#include "cookies/CookieStore.h"
#include "cookies/WKCookFileNode.h"

// Which browser's table and columns a cookie database is read with.
enum class CookieBrowser { Chrome, Firefox };

struct CookieDatabaseRead
{
    WKCookFileNodeList records; // in the order of the table's rows
    // What lay at the path: a store when it is a database holding the browser's cookie table.
    CookieReadFinding found;
    bool fromCopy = false; // read from a temporary copy (the store was locked)
    bool limitReached = false; // the read stopped at its record limit or its text budget
    size_t rowsLeftOut = 0; // rows left out for a value longer than CookieValueLimit
};

// Reads the cookie rows of a Chrome ("cookies") or Firefox ("moz_cookies") database into records.
//
// Reading never changes the store: the database is opened read-only (an open that fails creates
// nothing), its journal mode is left as it is, nothing is checkpointed, and its -wal and -shm
// files keep their bytes, whether their browser runs or left them behind. When it cannot be read
// in place without writing beside it (a write-ahead-log database, one whose header's byte 19 is
// 2, whose -wal or -shm file is missing) or it is locked (a browser holding it exclusively, a hot
// journal), the database file and its -wal and -journal files are copied into a private
// temporary folder, holes kept, and the copy is read; the folder is removed afterwards. The copy
// is refused, with a log line, when they take more on their disk than the temporary folder has
// free.
//
// Columns are taken from what the table has, so every schema the browsers wrote reads:
// Chrome's secure (old) or is_secure (current), its expires_utc in microseconds since 1601 (since
// 1970 in a database of meta version 3 or lower), and its value, else the description of
// encrypted_value; Firefox's baseDomain (old) or host, and its expiry in seconds, or in
// milliseconds from schema version 16 on. A column the table lacks reads as NULL. A missing or
// malformed database gives the records that could be read before the fault.
//
// Only a table is read: a "cookies" or "moz_cookies" that the schema makes a view (or a virtual
// table) gives nothing. No value longer than CookieValueLimit is read: the row that holds one is
// left out and counted, and the read goes on after it. The read stops at the limits' rows or
// bytes of text.
CookieDatabaseRead readCookieDatabase(
    const QString &path, CookieBrowser browser, const CookieReadLimits &limits = {});

// Whether a database holds its browser's cookie table as a table, looked at the way a read looks
// (read-only, in place or on a copy, the store left as it is). Unreadable: missing, not a
// database, or not readable even from a copy.
enum class CookieTableState { Table, Missing, Unreadable };
CookieTableState cookieTableState(const QString &path, CookieBrowser browser);

// The text of an encrypted value's bytes: "<", the bytes as lower-case hex with a blank after
// every fourth byte but the last, ">".
QByteArray cookieBytesDescription(const unsigned char *bytes, int length);
