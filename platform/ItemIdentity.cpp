#include "platform/ItemIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

namespace {

std::optional<ItemIdentity> identityFrom(int dirfd, const char *name, int flags)
{
    struct statx status
    {
    };
    if (statx(dirfd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
            STATX_INO | STATX_BTIME | STATX_CTIME, &status)
        != 0)
        return std::nullopt;
    const statx_timestamp &born
        = (status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_ctime;
    return ItemIdentity { quint64(makedev(status.stx_dev_major, status.stx_dev_minor)),
        quint64(status.stx_ino), qint64(born.tv_sec), born.tv_nsec };
}

} // namespace

std::optional<ItemIdentity> itemIdentityAt(int folder, const QByteArray &name)
{
    if (name.isEmpty() || name == ".")
        return identityFrom(folder, "", AT_EMPTY_PATH);
    if (name.contains('\0'))
        return std::nullopt;
    return identityFrom(folder, name.constData(), 0);
}

std::optional<ItemIdentity> itemIdentityOf(int fd)
{
    return identityFrom(fd, "", AT_EMPTY_PATH);
}

} // namespace platform
