#include "cookies/CookieFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PathCodec.h"

QByteArray cookieFileSystemPath(const QString &path)
{
    return platform::isSystemPath(path) ? platform::encodePath(path) : QByteArray();
}

bool isRegularCookieFile(const QString &path)
{
    const QByteArray bytes = cookieFileSystemPath(path);
    struct stat status;
    return !bytes.isEmpty() && ::stat(bytes.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

int openRegularCookieFile(const QString &path, quint64 *size)
{
    if (!isRegularCookieFile(path))
        return -1;
    // Non-blocking, so that a FIFO put in the file's place meanwhile cannot hold the open.
    const int fd
        = ::open(cookieFileSystemPath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (size)
        *size = quint64(status.st_size);
    return fd;
}

bool replaceCookieFile(const QString &path, const QByteArray &bytes, mode_t mode, bool keepMode,
    CookieFileLink link, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QByteArray target = cookieFileSystemPath(path);
    if (target.isEmpty())
        return fail(QStringLiteral("no path"));
    struct stat status;
    const bool isLink = ::lstat(target.constData(), &status) == 0 && S_ISLNK(status.st_mode);
    if (isLink && link == CookieFileLink::Follow) {
        char *resolved = ::realpath(target.constData(), nullptr);
        if (!resolved)
            return fail(QStringLiteral("the link leads nowhere"));
        target = resolved;
        std::free(resolved);
    }
    // A link that is replaced goes whole: what it pointed to neither refuses nor lends a mode.
    const bool replacesLink = isLink && link == CookieFileLink::Replace;
    if (!replacesLink && ::stat(target.constData(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            return fail(QStringLiteral("not a regular file"));
        if (keepMode)
            mode = status.st_mode & 07777;
    }
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    bool ok = ::fchmod(fd, mode) == 0;
    for (qsizetype written = 0; ok && written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += n > 0 ? n : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    const int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.constData(), target.constData()) != 0) {
        const int why = ok ? errno : saved;
        ::unlink(temporary.constData());
        return fail(QString::fromLocal8Bit(std::strerror(why)));
    }
    return true;
}
