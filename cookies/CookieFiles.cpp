#include "cookies/CookieFiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>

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

bool anythingAtCookiePath(const QString &path)
{
    const QByteArray bytes = cookieFileSystemPath(path);
    struct stat status;
    return !bytes.isEmpty() && ::stat(bytes.constData(), &status) == 0;
}

QString cookieFileError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

CookieFolderEntry::CookieFolderEntry(const QString &path)
{
    const QByteArray bytes = cookieFileSystemPath(path);
    const qsizetype slash = bytes.lastIndexOf('/');
    m_name = slash < 0 ? bytes : bytes.mid(slash + 1);
    if (m_name.isEmpty() || m_name == "." || m_name == "..") {
        m_error = QStringLiteral("the path names no file");
        return;
    }
    const QByteArray folder = slash < 0 ? QByteArray(".")
        : slash == 0                    ? QByteArray("/")
                                        : bytes.left(slash);
    m_folder = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        m_error = cookieFileError(errno);
}

CookieFolderEntry::~CookieFolderEntry()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

bool replaceCookieFolderEntry(int folder, const QByteArray &name, const QByteArray &bytes,
    mode_t mode, const std::optional<CookieFileOwner> &owner,
    const std::function<QString()> &beforeRename, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A new name beside the entry, made here and nowhere else.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = ".cookies-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::openat(folder, temporary.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return fail(cookieFileError(errno));
    }
    if (fd < 0)
        return fail(cookieFileError(EEXIST));
    bool ok = true;
    for (qsizetype written = 0; ok && written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += n > 0 ? n : 0;
    }
    ok = ok && (!owner || ::fchown(fd, owner->uid, owner->gid) == 0);
    ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    int why = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = errno;
    }
    QString refusal;
    if (ok && beforeRename)
        refusal = beforeRename();
    if (ok && refusal.isEmpty()
        && ::renameat(folder, temporary.constData(), folder, name.constData()) != 0) {
        ok = false;
        why = errno;
    }
    if (!ok || !refusal.isEmpty()) {
        ::unlinkat(folder, temporary.constData(), 0);
        return fail(refusal.isEmpty() ? cookieFileError(why) : refusal);
    }
    ::fsync(folder); // the rename itself, on its way to the disk
    return true;
}

bool replaceCookieFile(const QString &path, const QByteArray &bytes, mode_t mode, QString *error)
{
    const CookieFolderEntry entry(path);
    if (!entry.isOpen()) {
        if (error)
            *error = entry.error();
        return false;
    }
    // Checked again just before the rename: what lies there then is what is replaced.
    const auto refusal = [&entry]() -> QString {
        struct stat status;
        if (::fstatat(entry.folder(), entry.name().constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
            || S_ISREG(status.st_mode) || S_ISLNK(status.st_mode))
            return QString();
        return S_ISDIR(status.st_mode) ? cookieFileError(EISDIR)
                                       : QStringLiteral("not a regular file");
    };
    if (const QString why = refusal(); !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    return replaceCookieFolderEntry(
        entry.folder(), entry.name(), bytes, mode, std::nullopt, refusal, error);
}
