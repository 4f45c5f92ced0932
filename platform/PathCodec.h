#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

// The system names files with bytes; the program holds paths as text. These two functions are the
// only way between them, so that every name survives the trip, whatever its bytes:
//
//   decodePath: bytes that form valid UTF-8 become their characters; every other byte b (always
//               0x80 or above) becomes the lone surrogate U+DC00 + b (U+DC80..U+DCFF), as the
//               "surrogate escape" of other runtimes does.
//   encodePath: the exact inverse for any text decodePath gives: characters to UTF-8, each lone
//               U+DC80..U+DCFF back to its byte. Any other lone surrogate (it cannot come from the
//               system) becomes the bytes of U+FFFD.
//
// So encodePath(decodePath(b)) == b for all bytes b. Use encodePath for every path handed to a
// system call or a tool's argument vector, and decodePath for every name or path the system gives.
// QFile, QFileInfo, QDir and QFile::encodeName/decodeName do not know the escapes: a path holding
// them does not reach the right file through them.
//
// A path holding U+0000 has no system form (the system would cut it short): FileManager and
// runTask refuse such a path rather than act on a shorter one; isSystemPath tells it in advance.
QString decodePath(QByteArrayView bytes);
QByteArray encodePath(const QString &path);
bool isSystemPath(const QString &path); // not empty and free of U+0000

// The text to show a user for a name or path: each escaped byte as U+FFFD, the rest unchanged.
// For display only; never build a path from it.
QString displayName(const QString &path);

// The form in which names and paths are compared with one another: Unicode normalisation form C
// (a Mac writes names decomposed, most other systems composed), each escaped byte kept as the
// same escape, and no character composed across one. Two names that differ only in their
// normalisation compare equal in it. For comparing only; never build a path from it.
QString comparableName(const QString &path);

} // namespace platform
