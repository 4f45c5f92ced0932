#pragma once

#include <QByteArray>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

#include "platform/FileManager.h"
#include "platform/ItemIdentity.h"

// The walks of a move across devices, each through descriptors alone, bounded in descriptors and
// stack at any depth (platform/FolderWalk.h): the look at whether a tree can be moved whole, its
// copy, and the removal of what was copied. FileManager puts them together.
namespace platform {

// The problem the system's error `error` stands for, met by a move into the folder open at
// toFolder (a full volume there is told from one that can make no more items).
FileManager::MoveProblem moveProblemOfError(int error, int toFolder);

// What a tree holds that a move across devices must know before it copies anything.
struct TreeSurvey
{
    enum Verdict {
        Whole, // every part can be copied and then removed by this process
        HoldsMountPoint, // it is, or holds, a mount point (of another file system, or a bind mount)
        NotRemovable, // some of it could not be removed (no write access to its folder, a flag)
        HoldsSpecialFile, // it is, or holds, a socket or a device, which are never copied
    };
    Verdict verdict = Whole;
    QByteArray entry; // where the verdict was reached, relative to the tree's top ("" for itself)
    quint64 allocatedBytes = 0; // what its items take on their device
    quint64 items = 0; // how many items it holds, itself counted
};

// Looks at the whole tree of the entry `name` of the folder open at `folder`: its folder lets this
// process take each entry away (write and search access, and the sticky rule), nothing holds an
// immutable or append-only flag, every folder and regular file can be opened for reading, and no
// item is a mount point, socket or device. Links, FIFOs, sockets and devices are looked at, never
// opened. It stops at the first thing that stands in the way.
TreeSurvey surveyTreeAt(int folder, const QByteArray &name);

// How each source entry was when it was copied, so that the removal after the copy takes only
// what was copied: an entry is still the copied one while it is the same item and, for all but
// folders, has kept its size and its modification and change times.
class CopiedEntries
{
public:
    void record(const ItemIdentity &identity, const struct stat &status);
    // Whether the entry `name` of the folder open at `folder`, as `status` describes it now, is
    // still the one that was copied.
    bool isStillCopied(int folder, const QByteArray &name, const struct stat &status) const;
    // The same for the regular file open at fd.
    bool isStillCopied(int fd, const struct stat &status) const;
    // The identity and change time an entry took from the removal of one of its other names (a
    // hard link).
    void noteOwnChange(const ItemIdentity &identity, const struct stat &status);
    size_t size() const { return m_entries.size(); }

private:
    struct Key
    {
        dev_t device;
        ino_t inode;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key &key) const
        {
            return std::hash<quint64>()(quint64(key.inode) * 1000003u ^ quint64(key.device));
        }
    };
    struct State
    {
        ItemIdentity identity;
        off_t size;
        timespec modified;
        timespec changed;
        bool folder;
    };
    bool matches(const State &state, const ItemIdentity &identity, const struct stat &status) const;
    std::unordered_map<Key, State, KeyHash> m_entries;
};

// One copy of a tree, what it is asked to do and how it went.
struct TreeCopy
{
    bool flush = false; // fsync each file and folder made, before the copy counts as made
    std::function<bool()> cancelled; // asked between entries and between pieces of a file
    // Told of each entry once its copy is made (a file's bytes copied, not yet checked), with its
    // path relative to the source's folder.
    std::function<void(const QByteArray &entry)> entryCopied;
    CopiedEntries *copied = nullptr; // gets every entry copied whole

    // The item made at the destination first (the top of the copy), when one was made.
    std::optional<ItemIdentity> created;
    dev_t createdDevice = 0;
    ino_t createdInode = 0;
    // Why the copy failed, and where (relative to the tree's top, "" for itself).
    FileManager::MoveProblem problem = FileManager::MoveProblem::None;
    int error = 0;
    QByteArray problemEntry;
};

// Copies the entry `fromName` of the folder open at fromFolder, with everything below it, to the
// entry `toName` of the folder open at toFolder, which must not exist. Each regular file keeps its
// holes and is copied only while it stays as it was (size, modification and change time): one
// written to meanwhile is not copied (its partial copy goes; the top item so changed fails the
// copy). Links are copied as links, FIFOs made anew; owner and group are kept where this process
// may set them, the mode, the times and the extended attributes (ACLs among them) as
// copyExtendedAttributes keeps them. A socket, a device or a mount point fails the copy, and so
// does a folder that cannot be read whole. The item the copy makes first is never copied into
// itself. Whether it was whole; what a failed copy made stays for the caller to remove.
bool copyTreeAt(int fromFolder, const QByteArray &fromName, int toFolder, const QByteArray &toName,
    TreeCopy *copy);

// What a removal of the copied left at the source.
struct CopiedRemoval
{
    static constexpr int listed = 100; // stays named; more are only counted
    QList<FileManager::MoveReport::Stayed> stays; // relative to the tree's top
    int stayCount = 0;
    bool resisted = false; // some entry that was copied could not be removed
};

// Removes of the tree of the entry `name` of the folder open at `folder` what `copied` holds,
// each entry only while it is still the one copied and, for a regular file, while no other
// program has it open for writing (a read lease is taken for the check and the unlink); anything
// new or changed stays, with the folders that hold it. A mount point is never entered.
CopiedRemoval removeCopiedTreeAt(int folder, const QByteArray &name, CopiedEntries *copied);

} // namespace platform
