#pragma once

#include <QString>

#include <optional>
#include <string>

// The expiry date text of a cookie: month, day, year, hour and minute of the local time,
// "%02d-%02d-%04d %02d:%02d" (07-04-2021 13:05), in 32-bit characters. None when the time cannot
// be converted to local time or its text would not fit 16 characters (a year above 9999).
std::optional<std::u32string> cookieDateText(qint64 secondsSince1970);

// The same text in ASCII, written into out with a terminating zero; its length, or -1 for none.
int writeCookieDateText(qint64 secondsSince1970, char (&out)[17]);

// The string of a date text; "Unkown Date" when there is none.
QString cookieDateString(const std::optional<std::u32string> &text);

// Seconds since 1970-01-01 UTC of Chrome's expires_utc: microseconds since 1601-01-01 UTC. A
// database whose meta version is 3 or lower, written on a Mac, still counts from 1970: there a
// time that would fall before 1970 counted from 1601 is one counted from 1970, as Chrome's own
// move to version 4 took it. metaVersion 0 stands for a database without one.
qint64 secondsFromChromeTime(qint64 microseconds, qint64 metaVersion = 0);

// Seconds since 1970 of Firefox's expiry: milliseconds from schema version 16 on, else seconds.
qint64 secondsFromFirefoxExpiry(qint64 expiry, qint64 userVersion);
