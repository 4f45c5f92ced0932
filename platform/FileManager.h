#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/PathCodec.h"

namespace platform {

// The folder where the Mac's file system lies: the value of DOVREL_SYSTEM_ROOT (read on each
// call, decoded with decodePath, without a trailing "/"); empty when unset, the real root.
QString systemRoot();

// systemRoot() + macPath; macPath starts with "/".
QString rootedPath(const QString &macPath);

// The user the process acts for: under pkexec the user of PKEXEC_UID, under sudo the user of
// SUDO_UID, otherwise the real user id's name. Falls back to $USER, then to the uid as text.
QString loginName();
// That user's id: the login name's in the password database, the real user id when it has none.
uid_t loginUid();

// Attributes of the item itself (lstat): a symbolic link is described, not followed.
struct FileAttributes
{
    bool isDirectory = false;
    bool isSymbolicLink = false;
    bool isRegularFile = false; // not a folder, link, FIFO, socket or device
    quint64 size = 0; // st_size
    quint32 permissions = 0; // st_mode & 07777
    QDateTime modificationDate; // UTC, sub-second precision
    QDateTime creationDate; // UTC; the birth time where the file system keeps one, else the
                            // modification date
    uid_t owner = 0;
    quint64 device = 0; // st_dev and st_ino: which item this is, as long as it exists
    quint64 inode = 0;
};

// The Mac's default file manager over POSIX calls. Paths go to the system through encodePath and
// names come back through decodePath (platform/PathCodec.h), so a name holding bytes that are not
// UTF-8 lists, opens, moves and removes like any other; a path holding U+0000 fails every call.
// Nothing throws; failures are returns.
class FileManager
{
public:
    static FileManager &defaultManager();

    // Follows symbolic links; a dangling link does not exist.
    bool fileExistsAtPath(const QString &path, bool *isDirectory = nullptr) const;
    // True only when nothing is there: the item, or a folder on the way to it, does not exist (a
    // dangling link counts as missing). An item that cannot be examined is not missing.
    bool itemIsMissingAtPath(const QString &path) const;
    // nullopt when the item is missing or cannot be examined.
    std::optional<FileAttributes> attributesOfItemAtPath(const QString &path) const;
    // Names of a folder's entries, one level, hidden ones included, "." and ".." left out, in
    // the order the file system gives them. ok=false and an empty list when it cannot be read.
    QStringList contentsOfDirectoryAtPath(const QString &path, bool *ok = nullptr) const;
    bool createDirectoryAtPath(const QString &path, bool withIntermediateDirectories) const;

    // How a move ended.
    enum class MoveResult {
        Moved, // the item stands at the destination and nothing of it at the source
        Failed, // nothing moved: the source is whole and nothing was made at the destination
        // Across devices, refused before anything was copied; the source stays whole:
        HoldsMountPoint, // the item is, or holds, the mount point of another file system
        NotRemovable, // some of it could not be removed (a folder this process may not write
                      // to, an immutable or append-only flag), so it could not be moved whole
        // Across devices, the copy is in place, but some of the source could not be removed.
        SourceRemains,
        // Across devices, the copy is in place and every copied entry left the source, but
        // entries made or changed at the source during the move stay there (with their folders).
        MovedInPart,
        // Across devices, asked to hold it: the copy stands in place, flushed, and the source is
        // whole until finishHeldMove.
        Held,
    };
    // What stood in the way of a move.
    enum class MoveProblem {
        None,
        NameTaken, // an item of that name already stands at the destination
        IntoItself, // a folder into its own subtree
        NoPermission,
        MountPoint, // the item is, or holds, a mount point
        NotRemovable, // some of it could not be removed whole
        SpecialFile, // the item is, or holds, a socket or a device, which are never copied
        DoesNotFit, // the destination's volume has not the room
        NoInodesLeft, // the destination's volume can make no more items
        NoDescriptorsLeft, // this process may open no more files
        Unreadable, // a folder of it could not be read whole
        ChangedWhileCopied, // the item (a file) was written to while it was copied
        DestinationGone, // the destination folder's path no longer leads to it (detached, moved)
        Cancelled, // the program is ending
        Other, // `error` tells
    };
    // How a move went, beside its result.
    struct MoveReport
    {
        MoveProblem problem = MoveProblem::None;
        int error = 0; // the system's error behind the problem, where there is one
        QString entry; // where it was met, relative to the item ("" for the item itself)
        // After MovedInPart or SourceRemains: what stayed at the source, relative to the item.
        struct Stayed
        {
            enum Reason {
                NewOrChanged, // made or written to during the move: not copied, or not as it is
                InUse, // open for writing in another program when it was to go
                Resisted, // copied, but could not be removed
            };
            QString entry;
            Reason reason;
        };
        QList<Stayed> stayed; // at most 100
        int stayedCount = 0; // all of them
    };
    // Moves the item whole and never replaces anything. rename(2) where it can. Across devices
    // the whole item is first checked: it must not be or hold a mount point, a socket or a device,
    // it must fit, and every part of it must be removable by this process. It is then copied to a
    // temporary name beside the destination (links as links, holes as holes, owner and group kept
    // where the process may set them, extended attributes and ACLs where the destination takes
    // them, never entering another file system, never opening a special file), each entry's
    // identity recorded as it is copied (a file written to while it is copied is not copied),
    // every file and folder of the copy flushed, renamed into place only while the destination is
    // still free, and the destination's folder flushed. The source is removed only after that, and
    // only while the destination's path still leads to the folder the copy was made in: entry by
    // entry, each while it is still the one copied, so that anything new or changed stays
    // (MovedInPart). A failed copy leaves the source whole and nothing at the destination. A folder
    // is never moved into its own subtree. The walks hold a bounded number of descriptors and use
    // no stack per level, whatever the depth.
    MoveResult moveItem(const QString &from, const QString &to, MoveReport *report = nullptr) const;
    bool moveItemAtPath(const QString &from, const QString &to) const
    {
        return moveItem(from, to) == MoveResult::Moved;
    }
    // moveItem for the entry `fromName` of the folder open at fromFolder, to the entry `toName`
    // of the folder open at toFolder: the folders are reached through the descriptors alone, and
    // `toFolderPath` is the path that must still lead to toFolder before anything of the source
    // goes (a volume detached meanwhile leaves the source whole).
    //
    // With `held`, a move across devices stops once its copy is in place and flushed (Held): the
    // source goes only at finishHeldMove, which checks the destination's path again, so that a
    // batch of moves removes no source until every copy of it is made (the folders must stay
    // open until then).
    class HeldMove;
    MoveResult moveEntry(int fromFolder, const QString &fromName, int toFolder,
        const QString &toFolderPath, const QString &toName, MoveReport *report = nullptr,
        HeldMove *held = nullptr) const;
    // Ends a held move as moveEntry would have: while the destination's path still leads to the
    // folder the copy was made in and the copy stands there, the source is removed entry by entry
    // (Moved, MovedInPart, SourceRemains); otherwise the copy is taken away again and the source
    // stays whole (Failed).
    MoveResult finishHeldMove(HeldMove &held, MoveReport *report = nullptr) const;
    // Removes what moves across devices of ended processes left in the folder (their temporary
    // copies, which a kill in mid-copy leaves hidden there); a copy whose process still runs
    // stays. Returns how many were removed.
    int removeLeftoverMoveCopies(const QString &folder) const;
    // The same in the folder open at fd.
    int removeLeftoverMoveCopiesAt(int folder) const;

    // Recursive; symbolic links are removed, never followed, and no other file system is
    // entered: a mount point below the item stays, with what is mounted there, and the removal
    // reports failure.
    bool removeItemAtPath(const QString &path) const;
    // Recursive, as a move's copy is made (bounded walks, links as links, holes and extended
    // attributes kept), without its checks; a socket, device or mount point inside fails it, and a
    // failed copy leaves nothing. Never replaces an existing destination.
    bool copyItemAtPath(const QString &from, const QString &to) const;
    bool isReadableFileAtPath(const QString &path) const;

    // Opens the item for reading only when it is a regular file (a link to one counts). A FIFO,
    // socket, device, folder, dangling link or link loop gives nullptr without being opened, so
    // nothing blocks and no device is touched. Use it wherever a file's bytes are read for an
    // icon, a preview or a kind test; QImageReader and the like take the QFile as their device.
    std::unique_ptr<QFile> openRegularFileForReading(const QString &path) const;
    // The bytes of a regular file, at most `limit` of them (the first ones) when limit >= 0;
    // nullopt when it is not a regular file or cannot be read.
    std::optional<QByteArray> contentsOfRegularFileAtPath(
        const QString &path, qint64 limit = -1) const;

    // Test seam for moves: with forceCrossDevice a move's first rename answers EXDEV, so that
    // the move takes the copy path; entryCopied runs on the moving thread once an entry's copy is
    // made (a file's bytes copied, before it is checked), with the entry's path relative to the
    // folder it is moved from; afterCopy runs with the temporary copy's path once the copy is
    // whole and flushed, before it is renamed into place. nullptr restores the real moves.
    struct MoveSeam
    {
        bool forceCrossDevice = false;
        std::function<void(const QString &entry)> entryCopied;
        std::function<void(const QString &temporaryPath)> afterCopy;
    };
    static void setMoveSeamForTesting(const MoveSeam *seam);

    // For the end of the run, so that a quit leaves no half-made copy behind: every move across
    // devices still copying gives up (its temporary copy removed, its source whole, the move
    // failed), one already renamed into place finishes, and later ones fail at once. Waits up to
    // `timeout` for the moves under way to end; false when some had not.
    static bool cancelMovesInProgress(std::chrono::milliseconds timeout);
    // Lets moves across devices work again after a cancel; tests only.
    static void resumeMovesForTesting();
};

// A move across devices held between its copy and the removal of its source (moveEntry). One
// that is never finished leaves the copy in place and the source whole.
class FileManager::HeldMove
{
public:
    HeldMove();
    ~HeldMove();
    HeldMove(HeldMove &&) noexcept;
    HeldMove &operator=(HeldMove &&) noexcept;
    bool isHeld() const { return bool(m_state); }

private:
    friend class FileManager;
    struct State;
    std::unique_ptr<State> m_state;
};

// A path as the toolkit's own widgets give it back (its file dialog decodes names with
// QFile::decodeName, which turns each byte that is not UTF-8 into U+FFFD) made the path the system
// knows again: each component that does not exist as it stands is matched against the entries of
// its folder, decoded the toolkit's way, and replaced by the one entry that matches. A component
// with no match, or with several, is left as it is; a path that exists comes back unchanged.
QString pathFromToolkitPath(const QString &path);

} // namespace platform
