#pragma once

#include <QString>

#include <cstddef>

// How much of a cookie store one read keeps, so that no store, however it was made (a sparse
// file, a view, pages that share their rows), can exhaust memory. Real stores hold thousands of
// cookies of a few kilobytes each: these bounds are far above them.

// The records one read keeps; the read stops there.
constexpr size_t CookieRecordLimit = 2'000'000;
// The longest value SQLite hands a database reader (SQLITE_LIMIT_LENGTH of its connections).
constexpr int CookieValueLimit = 1 << 20;
// The bytes of text one database read keeps; the read stops there.
constexpr qsizetype CookieTextBudget = qsizetype(512) << 20;

// The bounds of one database read (smaller ones in tests).
struct CookieReadLimits
{
    size_t records = CookieRecordLimit;
    qsizetype textBytes = CookieTextBudget;
};

// The log line of a read that stopped at those bounds with `kept` records.
void logCookieLimitReached(const QString &path, size_t kept);
// The log line of a database read that left out `count` rows, each for a value longer than
// CookieValueLimit.
void logCookiesLeftOut(const QString &path, size_t count);
