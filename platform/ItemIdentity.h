#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace platform {

// Which item a name led to when it was looked at: its device and inode, its birth time (the
// change time where the file system keeps no birth time), and the handle the file system gives
// it. A file system may hand a freed inode to the next item at once, and its birth time comes
// from a clock that ticks only every few milliseconds, so device, inode and birth time alone do
// not always tell an item from the one that took its place; the handle does, where the file
// system has one: it carries the inode's generation, which changes each time the inode is used
// again. A link is described, never followed.
struct ItemIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 bornSeconds = 0;
    quint32 bornNanoseconds = 0;
    // The handle's type and bytes (name_to_handle_at); empty where the file system gives none.
    QByteArray handle;
    bool operator==(const ItemIdentity &) const = default;
};

// The identity of the entry `name` of the folder open at `folder` ("." or an empty name for the
// folder itself); nullopt when it cannot be examined.
std::optional<ItemIdentity> itemIdentityAt(int folder, const QByteArray &name);
// The identity of the item open at `fd`.
std::optional<ItemIdentity> itemIdentityOf(int fd);

} // namespace platform
