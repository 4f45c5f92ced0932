#pragma once

#include <QString>

#include "cookies/CookieStore.h"
#include "platform/ItemIdentity.h"

// What a clearing did: the store was cleared, or why it was not.
struct CookieClearing
{
    bool cleared = false;
    QString failure; // free text for the log; never a cookie's value
};

// Switches the database at path to write-ahead logging and checkpoints it; a failed checkpoint
// prints "Failed to commit" to standard output. Only clearing runs it: it writes to the store
// anyway. A missing file is not created.
void commitCookieDatabase(const QString &path);

// Clears the store a read found, when it found a store of its kind there: the binary file is
// replaced by the file at replacementPath (the application's "samplecookies"), the database has
// the rows of its cookie table deleted. Anything else is refused: no path, a store missing or not
// read as a store, and whatever now lies at the path that is not the file the read found.
CookieClearing clearCookieStore(const CookieStore &store, const QString &replacementPath);

// Deletes every row of the database's cookie table ("moz_cookies" for Firefox, else "cookies"),
// then switches the database to write-ahead logging, checkpoints it and compacts the file
// ("Failed execute VACUUM" is logged when that fails). Cleared only when the delete itself
// succeeded. A clearing that fails leaves the database and its -wal and -shm files byte for byte
// as they were: the table is looked for first, read-only, and the delete runs in a transaction
// that is rolled back when it fails. Refused: a path that is itself a link, a file that is not
// the one read (its device and inode: the browser writes the file in place), a missing table (or
// one that is a view) and a locked database.
CookieClearing clearCookieDatabase(
    const QString &path, bool firefox, const platform::ItemIdentity &read);

// Replaces the binary cookie file at path, atomically, by the bytes of the file at
// replacementPath (the application's "samplecookies"): a new file in the same folder, with the
// owner, group and mode of the file it replaces, renamed over it. Refused: no path or
// replacement, a path that is itself a link or names no regular file, a file that is not the one
// read (its identity, checked again just before the rename) or that no longer begins with "cook".
CookieClearing clearBinaryCookieFile(
    const QString &path, const QString &replacementPath, const platform::ItemIdentity &read);
