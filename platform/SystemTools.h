#pragma once

#include <QString>

// The Mac's system tools that this platform lacks, each started as the Mac starts it (an argument
// vector, the standard search path, waited for, its exit status not examined). Where the Mac's
// tool is not on the search path, its stand-in runs with the same meaning:
//
// | Mac tool                 | stand-in                                                        |
// |--------------------------|-----------------------------------------------------------------|
// | srm PATH                 | srm from secure-delete; else, for a regular file,               |
// |                          | shred -u -z PATH; any other item is unlinked as it is (a link   |
// |                          | is never followed, a special file never opened); a folder stays |
// | chflags -R nouchg PATH   | chattr -R -i PATH (a file system without attributes just fails) |
// | tmutil delete PATH       | nothing: there are no local backup snapshots here               |
namespace platform {

// Whether a tool of this name is on the search path (an executable file in a folder of PATH).
bool isToolOnSearchPath(const QString &name);

void runSecureRemove(const QString &path); // srm PATH
// chflags -R nouchg PATH; with a folder descriptor, PATH is taken relative to that folder.
void runClearImmutableFlags(const QString &path, int folderDescriptor = -1);
void runBackupDelete(const QString &path); // tmutil delete PATH

} // namespace platform
