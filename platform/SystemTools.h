#pragma once

#include <QString>

// The Mac's system tools that this platform lacks, each started as the Mac starts it (an argument
// vector, the standard search path, waited for, its exit status not examined). Where the Mac's
// tool is not on the search path, its stand-in runs with the same meaning:
//
// | Mac tool                 | stand-in                                                        |
// |--------------------------|-----------------------------------------------------------------|
// | srm PATH                 | srm from secure-delete; else, for a regular file with no other  |
// |                          | link, shred -u -z PATH (a file with more links stays whole, as  |
// |                          | srm leaves it); any other item is unlinked as it is (a link is  |
// |                          | never followed, a special file never opened); a folder stays    |
// | chflags -R nouchg PATH   | our own walk that clears the immutable attribute of every file  |
// |                          | and folder below PATH through descriptors, never entering a     |
// |                          | link or another file system (a file system without attributes   |
// |                          | just keeps none)                                                |
// | tmutil delete PATH       | nothing: there are no local backup snapshots here               |
//
// Each works on an entry of a folder held open (folderDescriptor): the tool runs in that folder
// with "./NAME" ("." for the folder itself), so that a path swapped for a link after the folder
// was opened leads nowhere.
namespace platform {

// Whether a tool of this name is on the standard search path (platform/Task.h).
bool isToolOnSearchPath(const QString &name);

void runSecureRemove(int folderDescriptor, const QString &name); // srm ./NAME
void runClearImmutableFlags(int folderDescriptor, const QString &name); // chflags -R nouchg ./NAME
void runBackupDelete(int folderDescriptor, const QString &name); // tmutil delete ./NAME

// "." for the folder itself, otherwise "./NAME": an argument no tool takes for an option.
QString entryArgument(const QString &name);

} // namespace platform
