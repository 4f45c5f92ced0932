#pragma once

#include <QString>

// What a chosen file is, told by its first bytes: "cook" makes a binary cookie file,
// "SQLite format 3" and a zero byte a database. A file that cannot be opened (or is not a regular
// file) is Unreadable; one of neither kind, an empty one and one shorter than four bytes included,
// is Neither.
enum class CookieFileKind { Unreadable, Binary, Database, Neither };

// headString, when given, receives the hex text of the first four bytes (for the log).
CookieFileKind cookieFileKind(const QString &path, QString *headString = nullptr);
