#pragma once

#include <QByteArray>

#include <functional>
#include <vector>

#include <sys/stat.h>

namespace platform {

// One item met by walkFolderTree: the folder it lies in (an open descriptor, valid during the
// call), its name there, what the system says of the item itself (a link is not followed) and its
// depth (0 for the item the walk starts at).
struct WalkItem
{
    int folder;
    const QByteArray &name;
    const struct stat &status;
    int depth;
};

// Walks the tree of the item `name` in the folder open at `folder` ("." for that folder itself)
// through descriptors alone, depth first: each item is visited before the entries of its folder,
// and a folder's names are read whole, in listing order, before any of them is visited. visit
// returns whether to enter the item when it is a folder. The walk never follows a link and opens
// nothing but folders; it enters a folder only while it is the item that was examined (the same
// device and inode, opened without following a link), and never leaves the file system of
// `folder`: an item on another device is not even visited, and a folder that is a mount point of
// its own (a bind mount on the same device too) is visited but not entered. A path swapped for a
// link meanwhile leads nowhere.
void walkFolderTree(
    int folder, const QByteArray &name, const std::function<bool(const WalkItem &)> &visit);

// Whether the entry `name` of the folder open at `folder` is a mount point: on another device than
// the folder, or the root of a mount of its own where the system tells (bind mounts).
bool entryIsMountPoint(int folder, const QByteArray &name);

// The names in the folder open at `folder`, "." and ".." left out, in listing order; false when it
// cannot be read. The folder's own descriptor keeps its position: the listing opens it anew.
bool readFolderNames(int folder, std::vector<QByteArray> *names);

} // namespace platform
