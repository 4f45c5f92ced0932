#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// File access of the cookie viewer. A cookie file is only ever opened when it is a regular file:
// a FIFO, socket or device in its place is never opened for reading.

// The bytes of a path as the system takes them.
QByteArray cookieFileSystemPath(const QString &path);

// Whether path names a regular file (a link is followed).
bool isRegularCookieFile(const QString &path);

// Opens a regular file for reading and gives its size; -1 when path is missing, unreadable or not
// a regular file. The caller closes the descriptor.
int openRegularCookieFile(const QString &path, quint64 *size = nullptr);

// What replaceCookieFile() does with a link at the path it replaces.
enum class CookieFileLink {
    Follow, // the file the link points to is replaced; the link stays
    Replace, // the link itself is replaced by the new file; what it pointed to is not touched
};

// Replaces the file at path by bytes, atomically: they are written to a new file beside it (in
// the same folder), which is then renamed over it, so that a reader sees the old file or the new
// one, never a part. The new file gets `mode`, or the mode of the file it replaces when keepMode
// is set and there is one. Anything at the path but a regular file or a link is refused. False,
// with the reason in *error, when anything fails; the old file is then as it was.
bool replaceCookieFile(const QString &path, const QByteArray &bytes, mode_t mode, bool keepMode,
    CookieFileLink link, QString *error = nullptr);
