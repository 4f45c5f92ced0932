#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace platform {

// Which item a name led to when it was looked at: its device and inode, and its birth time (the
// change time where the file system keeps no birth time). A file system may hand a freed inode to
// the next item at once, so device and inode alone do not tell an item from the one that took its
// place; with the birth time they do. A link is described, never followed.
struct ItemIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 bornSeconds = 0;
    quint32 bornNanoseconds = 0;
    bool operator==(const ItemIdentity &) const = default;
};

// The identity of the entry `name` of the folder open at `folder` ("." or an empty name for the
// folder itself); nullopt when it cannot be examined.
std::optional<ItemIdentity> itemIdentityAt(int folder, const QByteArray &name);
// The identity of the item open at `fd`.
std::optional<ItemIdentity> itemIdentityOf(int fd);

} // namespace platform
