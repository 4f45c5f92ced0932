#include "platform/FolderVetting.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/PathCodec.h"

namespace platform {

int openChildFolder(
    int folder, const QByteArray &name, FolderAccess access, QString *why, struct stat *status)
{
    auto refuse = [why](const char *reason) {
        if (why)
            *why = QLatin1String(reason);
        return -1;
    };
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\0'))
        return refuse("a \".\" or \"..\" on the way");
    const int mode = access == FolderAccess::Read ? O_RDONLY : O_PATH;
    const int fd = openat(folder, name.constData(), mode | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Why it failed, for the reason alone: nothing is opened by this look.
        struct stat st
        {
        };
        if (fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return refuse("missing");
        if (S_ISLNK(st.st_mode))
            return refuse("a symbolic link on the way");
        if (!S_ISDIR(st.st_mode))
            return refuse("not a folder");
        return refuse("cannot be opened");
    }
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        ::close(fd);
        return refuse("not a folder");
    }
    if (status)
        *status = st;
    return fd;
}

int openFolderThroughNoLink(const QString &base, const QStringList &components, FolderAccess access,
    QString *why, struct stat *last, struct stat *above)
{
    int fd = ::open(encodePath(base).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st
    {
    };
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        if (why)
            *why = QStringLiteral("the system root cannot be opened");
        return -1;
    }
    struct stat before = st;
    for (qsizetype i = 0; i < components.size(); ++i) {
        before = st;
        const bool isLast = i + 1 == components.size();
        const int next = openChildFolder(
            fd, encodePath(components[i]), isLast ? access : FolderAccess::Search, why, &st);
        ::close(fd);
        if (next < 0)
            return -1;
        fd = next;
    }
    if (last)
        *last = st;
    if (above)
        *above = before;
    return fd;
}

bool isMissingReason(const QString &why)
{
    return why == QLatin1String("missing");
}

} // namespace platform
