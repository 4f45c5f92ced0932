#pragma once

#include <QString>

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

// Deletes every row of the database's cookie table ("moz_cookies" for Firefox, else "cookies"),
// then switches the database to write-ahead logging, checkpoints it and compacts the file
// ("Failed execute VACUUM" is logged when that fails). Cleared only when the delete itself
// succeeded. A clearing that fails leaves the database and its -wal and -shm files byte for byte
// as they were: the table is looked for first, read-only, and the delete runs in a transaction
// that is rolled back when it fails. A missing file, a missing table (or one that is a view) and
// a locked database are not cleared.
CookieClearing clearCookieDatabase(const QString &path, bool firefox);

// Replaces the binary cookie file at path, atomically, by the bytes of the file at
// replacementPath (the application's "samplecookies"). A missing file at path is created from it.
// Not cleared when there is no path or replacement, or when the path names something other than
// a regular file, or the write fails.
CookieClearing clearBinaryCookieFile(const QString &path, const QString &replacementPath);
