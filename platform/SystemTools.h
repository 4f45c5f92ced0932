#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// The Mac's system tools that this platform lacks, and the work that is done here without a tool
// because a tool opens its paths again later: inside a folder that someone else can write, a tool
// handed "./NAME" may meet another item there by the time it opens the name. Each works on an
// entry of a folder held open (folderDescriptor), through descriptors:
//
// | Mac tool                 | here                                                             |
// |--------------------------|------------------------------------------------------------------|
// | srm PATH                 | secureEraseEntry: our own overwrite through descriptors          |
// | chflags -R nouchg PATH   | clearImmutableFlagsBelow: our own walk (platform/FolderWalk.h)   |
// | rm -rf PATH              | removeTreeAt (platform/FolderWalk.h)                             |
// | tmutil delete PATH       | nothing: there are no local backup snapshots here                |
namespace platform {

// Whether a tool of this name is on the standard search path (platform/Task.h).
bool isToolOnSearchPath(const QString &name);

// How the secure erase of one entry ended.
enum class EraseOutcome {
    Erased, // a regular file, overwritten, flushed and then unlinked
    Unlinked, // a link, FIFO, socket or device: unlinked without being opened
    Kept, // still there: a folder, a mount point, a file with other links, one that could not be
          // written, or a name that no longer led to the file that was overwritten
    Gone, // nothing stood at the name
};

// The secure erase of the entry `name` of the folder open at `folderDescriptor`. A regular file is
// opened from that folder without following a link and without ever opening anything else (it is
// reached as a path handle first, and written only once that handle is known to be a regular file
// with no other link, and, with `expected`, the item examined there: same device and inode); its
// allocated extents are overwritten with three passes of random bytes and a pass of zeros (a hole
// holds nothing to erase and stays a hole), each pass flushed; it is then unlinked, after checking
// that the name still leads to it. Links, FIFOs, sockets and devices are only unlinked; a folder or
// a mount point stays.
EraseOutcome secureEraseEntry(
    int folderDescriptor, const QByteArray &name, const struct stat *expected = nullptr);

// Clears the immutable attribute of every file and folder of the entry `name` ("." for the folder
// itself and everything below it), through the walk of platform/FolderWalk.h: no link is entered
// or followed, no other file system entered, no special file opened, and a file that has other
// links is left as it is (its other names may lie outside, where its flag was set on purpose).
void clearImmutableFlagsBelow(int folderDescriptor, const QByteArray &name);

void runBackupDelete(int folderDescriptor, const QString &name); // tmutil delete ./NAME

// "." for the folder itself, otherwise "./NAME": an argument no tool takes for an option.
QString entryArgument(const QString &name);

// Test seam: told of every flag clearing by clearImmutableFlagsBelow before it starts. nullptr
// removes it.
void setFlagClearingSeamForTesting(void (*beforeClearing)(int folderDescriptor, const char *name));

// Test seam: called with each file's name after its first pass, so that a test can change what
// stands at the name while the erase runs. nullptr removes it.
void setSecureEraseSeamForTesting(void (*afterFirstPass)(int folderDescriptor, const char *name));

} // namespace platform
