#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/ItemIdentity.h"

// The trash places that Dovrel and Tarvok both work on, found by the same rules in both programs
// (each links its own copy of this unit, so Tarvok takes nothing from Dovrel at run time), and the
// vetted folder every operation inside a trash starts from.
//
// Per-user paths are built from the login name, never from the home folder the system reports,
// and are taken relative to the system root.

QString homeTrashPath(); // /Users/<login>/.Trash
QString homeTrashRecordFilePath(); // /Users/<login>/.Trash/.DS_Store

// The mounted local volumes whose path contains "/Volumes/" in any letter case, in their order.
// The start-up volume (the system root, "/" without one) never counts, even where the system root
// lies below such a folder.
QStringList trashVolumePaths(const QStringList &mountedVolumes);
// The same for the workspace's volumes.
QStringList trashVolumePaths();

QString volumeTrashRoot(const QString &volumePath); // <volume>/.Trashes
// A volume's two trash folders, for the fixed user ids 501 and 502, in that order.
QStringList volumeTrashFolders(const QString &volumePath);

// The leading decimal number of the measuring tool's output, in kilobyte blocks, as bytes: the
// output is cut at its first blank, and a first piece that does not begin with digits gives 0.
quint64 duOutputToBytes(const QByteArray &output);

// The size of a path: a folder measures what "/usr/bin/du -k -d 0" prints for it (times 1024);
// anything else its own recorded size (a link is not followed); 0 when it cannot be read.
quint64 measurePathSize(const QString &path);

// The user whose trashes these are: the login name's user id (the real user id when unknown).
uid_t trashOwnerUid();

// A trash folder vetted once and held open: the home Trash, a volume's ".Trashes", ".Trashes/501"
// or ".Trashes/502", or a folder inside one of them. Vetting walks down from the system root
// through descriptors: every folder on the way is a real folder (no symbolic link, no "." or ".."),
// held only to search it (it need not be readable, as the Mac's ".Trashes" of mode 1333 is not);
// the trash folder alone is opened for reading. The home Trash must be owned by the trash owner;
// a volume trash folder (".Trashes", or a user's folder in it, named by the user id) by the trash
// owner or by root, and the ".Trashes" above a user's folder too. Everything done inside it then
// starts from the held descriptor, never from its path again: listing, examining, measuring and
// removing entries, clearing flags, erasing, moving an entry out. A folder swapped for a link after
// the vetting leads nowhere. Safe on any thread; shared by the records listed from it.
class VettedTrashFolder
{
public:
    // The folder at `path` if it passes; nullptr otherwise, with the reason in `why`.
    static std::shared_ptr<VettedTrashFolder> open(
        const QString &path, uid_t owner, QString *why = nullptr);
    static std::shared_ptr<VettedTrashFolder> open(const QString &path, QString *why = nullptr);
    // As open for the trash owner; a folder that is there but refused is logged ("Skipped the
    // trash folder <path>: <why>"), and its reason given in `refusal`; a missing one is just
    // nothing (`refusal` stays empty).
    static std::shared_ptr<VettedTrashFolder> openForUse(
        const QString &path, QString *refusal = nullptr);
    // As openForUse for a volume's per-user trash (".Trashes/501"): its ".Trashes" is passed as a
    // folder on the way, of the trash owner or root; any other path is refused.
    static std::shared_ptr<VettedTrashFolder> openVolumeTrashForUse(const QString &path);

    // A folder entry of this one, reached through no link, on the same file system and no mount
    // point of its own; nullptr otherwise. It is held as this one is.
    std::shared_ptr<VettedTrashFolder> subfolder(const QString &name) const;

    ~VettedTrashFolder();
    VettedTrashFolder(const VettedTrashFolder &) = delete;
    VettedTrashFolder &operator=(const VettedTrashFolder &) = delete;

    int descriptor() const { return m_fd; }
    QString path() const { return m_path; } // where it was found, for texts and records
    QString entryPath(const QString &name) const; // path() + "/" + name

    // The names of its entries, hidden ones included, "." and ".." left out, in listing order;
    // ok=false and none when it cannot be read.
    QStringList entryNames(bool *ok = nullptr) const;
    // What the system says of an entry ("." for the folder itself); a link is followed only when
    // asked.
    std::optional<struct stat> entryStatus(const QString &name, bool followLink = false) const;
    // Whether anything stands at the entry: a link counts, dangling or not.
    bool entryStands(const QString &name) const;
    // Whether the entry exists with a link followed: a dangling link is nothing.
    bool entryExists(const QString &name) const;
    // Which item the entry leads to now (platform/ItemIdentity.h: the entry itself, a link not
    // followed); nullopt when there is none.
    std::optional<platform::ItemIdentity> entryIdentity(const QString &name) const;

    // Removes the entry with everything below it (the "rm -rf" of platform/FolderWalk.h): a link
    // goes as a link, and nothing on or below a mount point inside the entry is touched (a bind
    // mount of the same file system too); an entry that is a mount point itself is left. Whether
    // nothing stands at the entry afterwards.
    // With `expected`, the entry is removed only while it still leads to that item, looked at right
    // before the removal starts.
    bool removeEntry(const QString &name,
        const std::optional<platform::ItemIdentity> &expected = std::nullopt) const;
    // The size of an entry ("." for the folder) by the rule of measurePathSize, measured in the
    // folder ("/usr/bin/du -k -d 0 ./NAME").
    quint64 measureEntry(const QString &name) const;
    // Clears the immutable attribute below the entry ("." for the folder and everything below
    // it), as "chflags -R nouchg" would, leaving files with other links as they are.
    void clearImmutableFlags(const QString &name) const;
    // The secure erase of the entry (platform/SystemTools.h secureEraseEntry); an entry that stays
    // is logged ("Not erased: <path>").
    // With `expected`, only while the entry still leads to that item.
    void secureRemoveEntry(const QString &name,
        const std::optional<platform::ItemIdentity> &expected = std::nullopt) const;
    // The folder erase below the entry: every file whose name and whose folders' names do not
    // begin with "." is securely erased, depth first, in listing order; no folder is removed, no
    // link followed, no mount point entered, no special file opened.
    void eraseFolderEntryFiles(const QString &name) const;

private:
    VettedTrashFolder(int fd, const QString &path);

    int m_fd = -1;
    QString m_path;
};

// The folder erase of the entry `name` of the folder open at `folder` (see
// VettedTrashFolder::eraseFolderEntryFiles); it may be any folder held open. Whether every file
// was erased and every folder walked.
// `path` is where the entry stands, for the log lines of what could not be erased ("Not erased:
// <path>") or reached ("Secure Erase could not reach everything in <path>").
bool eraseFolderFilesBelow(int folder, const QString &name, const QString &path);
