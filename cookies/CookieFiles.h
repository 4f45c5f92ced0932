#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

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

// The system's text for an errno value, for a failure's reason.
QString cookieFileError(int error);

// Whether anything lies at path, a link being followed: false for nothing there and for a link
// that leads nowhere.
bool anythingAtCookiePath(const QString &path);

// The folder of a path, held open (links on the way to it are followed), and the name of the
// path's last component in it, which is looked at without following a link. Not open when the
// folder cannot be opened or the path ends in no name.
class CookieFolderEntry
{
public:
    explicit CookieFolderEntry(const QString &path);
    ~CookieFolderEntry();
    CookieFolderEntry(const CookieFolderEntry &) = delete;
    CookieFolderEntry &operator=(const CookieFolderEntry &) = delete;

    bool isOpen() const { return m_folder >= 0; }
    int folder() const { return m_folder; }
    const QByteArray &name() const { return m_name; }
    QString error() const { return m_error; } // why it is not open

private:
    int m_folder = -1;
    QByteArray m_name;
    QString m_error;
};

// The owner and group a file is to have.
struct CookieFileOwner
{
    uid_t uid;
    gid_t gid;
};

// Replaces the entry `name` of the open `folder` by a new file holding bytes, atomically: they are
// written to a new file in the same folder, which is then renamed over the name, so that a reader
// sees the old file or the new one, never a part. Nothing is followed: a link at the name is
// itself replaced. The new file gets `owner` when one is given (before its mode, so that it is
// never more open than asked), then `mode`, and is flushed before the rename. `beforeRename`, when
// given, is asked last: a reason it gives refuses the replacement. False, with the reason in
// *error, when anything fails; the entry is then as it was and the new file is gone.
bool replaceCookieFolderEntry(int folder, const QByteArray &name, const QByteArray &bytes,
    mode_t mode, const std::optional<CookieFileOwner> &owner,
    const std::function<QString()> &beforeRename, QString *error);

// Replaces the file at path by bytes, as replaceCookieFolderEntry() does, with owner-only
// permissions `mode`. A link at the path is replaced, never followed; anything else there but a
// regular file (a folder, a FIFO) is refused.
bool replaceCookieFile(
    const QString &path, const QByteArray &bytes, mode_t mode, QString *error = nullptr);
