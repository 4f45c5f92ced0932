#pragma once

#include <QByteArray>

#include <functional>
#include <optional>
#include <vector>

#include <sys/stat.h>

#include "platform/ItemIdentity.h"

namespace platform {

// A path of folders held by identity, for walks that go down a tree of any depth: only the few
// folders nearest the current one stay open (at most keptOpen descriptors, whatever the depth),
// and a folder closed meanwhile is opened again, when the walk comes back to it, as ".." of its
// child, and used only while it is still the folder that was entered (the same device and inode).
// A folder that was moved away meanwhile therefore ends the way back instead of leading elsewhere.
// Nothing here recurses on the stack.
class FolderStack
{
public:
    static constexpr int keptOpen = 4;

    // `base` is the folder the stack starts from; it is not owned and must stay open.
    explicit FolderStack(int base);
    ~FolderStack();
    FolderStack(const FolderStack &) = delete;
    FolderStack &operator=(const FolderStack &) = delete;

    // Enters the folder entry `name` of the current folder, which must still be the item
    // `expected` describes (the same device and inode; opened without following a link) and no
    // mount point of its own. False, and nothing entered, otherwise.
    bool enter(const QByteArray &name, const struct stat &expected);
    // Goes back to the folder above the current one; false when it is no longer the folder that
    // was entered (the stack is then left at the base, everything closed).
    bool leave();

    int depth() const { return int(m_frames.size()); }
    // The current folder's descriptor (the base at depth 0); always open.
    int descriptor() const;

private:
    struct Frame
    {
        int fd = -1;
        dev_t device = 0;
        ino_t inode = 0;
    };
    void closeAll();

    int m_base = -1;
    std::vector<Frame> m_frames;
};

// One item met by walkFolderTree: the folder it lies in (an open descriptor, valid during the
// call), its name there, what the system says of the item itself (a link is not followed), its
// depth (0 for the item the walk starts at), and whether it is a mount point: on another file
// system than the walk's, or the root of a mount of its own (a bind mount of the same file system
// too). A mount point, file or folder, is never entered or opened by the walk.
struct WalkItem
{
    int folder;
    const QByteArray &name;
    const struct stat &status;
    int depth;
    bool mountPoint;
};

// Walks the tree of the item `name` in the folder open at `folder` ("." for that folder itself)
// through descriptors alone, depth first: each item is visited before the entries of its folder,
// and a folder's names are read whole, in listing order, before any of them is visited. `visit`
// returns whether to enter the item when it is a folder; a mount point is never entered. `leave`,
// when given, is called for every folder that `visit` asked to enter, after its entries (with
// `entered` false when it could not be entered: swapped since it was examined, unreadable, or a
// mount point), with `folder` again the folder that holds it.
//
// The walk never follows a link and opens nothing but folders; it enters a folder only while it is
// the item that was examined, keeps a bounded number of descriptors open (FolderStack) and uses no
// stack space per level. Returns whether it was complete: every folder it was asked to enter was
// entered and read whole, and the way back up was never lost (a folder moved away meanwhile ends
// the walk there).
bool walkFolderTree(int folder, const QByteArray &name,
    const std::function<bool(const WalkItem &)> &visit,
    const std::function<void(const WalkItem &, bool entered)> &leave = {});

// Whether the entry `name` of the folder open at `folder` is a mount point: on another device than
// the folder, or the root of a mount of its own (bind mounts).
bool entryIsMountPoint(int folder, const QByteArray &name);

// The names in the folder open at `folder`, "." and ".." left out, in listing order; false when it
// cannot be read whole. The folder's own descriptor keeps its position: the listing opens it anew.
bool readFolderNames(int folder, std::vector<QByteArray> *names);

// Removes the entry `name` of the folder open at `folder` with everything below it, by the walk
// above: a link goes as a link, a special file is unlinked unopened, and nothing on or below a
// mount point is touched (a mount point stays, with the folders that lead to it). With `expected`
// the entry is removed only while it is still that item. Returns whether nothing stands at the
// entry afterwards.
bool removeTreeAt(
    int folder, const QByteArray &name, const std::optional<ItemIdentity> &expected = std::nullopt);

// Test seam: told of every removal by removeTreeAt before it starts, with its folder and name; an
// answer of false leaves the entry as it is, as an item that resists. nullptr removes it.
void setRemovalSeamForTesting(bool (*beforeRemoval)(int folder, const char *name));

} // namespace platform
