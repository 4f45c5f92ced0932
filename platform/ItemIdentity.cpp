#include "platform/ItemIdentity.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

namespace {

// The handle of the item, looked at as statx looked at it (a link not followed); empty where the
// file system has none to give.
QByteArray handleOf(int dirfd, const char *name, int flags)
{
    constexpr unsigned Room = 128; // MAX_HANDLE_SZ
    alignas(file_handle) unsigned char buffer[sizeof(file_handle) + Room];
    auto *handle = reinterpret_cast<file_handle *>(buffer);
    handle->handle_bytes = Room;
    int mountId = 0;
    if (name_to_handle_at(dirfd, name, handle, &mountId, flags & AT_EMPTY_PATH) != 0
        || handle->handle_bytes > Room)
        return {};
    QByteArray bytes(qsizetype(sizeof(handle->handle_type)) + handle->handle_bytes, '\0');
    std::memcpy(bytes.data(), &handle->handle_type, sizeof(handle->handle_type));
    std::memcpy(bytes.data() + sizeof(handle->handle_type), handle->f_handle, handle->handle_bytes);
    return bytes;
}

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
        quint64(status.stx_ino), qint64(born.tv_sec), born.tv_nsec, handleOf(dirfd, name, flags) };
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
