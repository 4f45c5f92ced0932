#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace platform {

// A .strings file in Apple's syntax: `"key" = "value";` pairs, /* */ and // comments, the escapes
// \" \\ \n \t \r \UXXXX (and \uXXXX), keys or values unquoted when made of [A-Za-z0-9_.], and
// `"key";` for a value equal to its key. UTF-8, or UTF-16 with a byte-order mark. Parsing stops at
// the first malformed pair and keeps the pairs read before it; a later duplicate wins.
QHash<QString, QString> parseStringsFile(const QByteArray &bytes);

// The main bundle's Localizable.strings entry for the key (read once; thread-safe), or the key
// itself when the table lacks it: the English text is the key.
QString localizedString(const QString &key);

} // namespace platform
