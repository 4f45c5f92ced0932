#pragma once

#include <QList>
#include <QString>

// Versions are compared by their dot-separated components, as numbers, from the left; a missing
// component counts 0, so 1.2 equals 1.2.0 and 1.10 is newer than 1.9.

// A whole number the way the platform's string-to-int conversion reads one: leading white space
// skipped, an optional sign, then decimal digits up to the first other character; no digits gives
// 0, and a value beyond the signed 32-bit range gives the nearest limit.
qint32 leadingInteger(const QString &text);

// The components of a version, each read by leadingInteger; a null or empty version is { 0 }.
QList<qint32> versionComponents(const QString &version);

// Whether first names a later version than second; equal versions are not newer.
bool isNewerVersion(const QString &first, const QString &second);
