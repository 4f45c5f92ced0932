#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace platform {

// Folders reached one name at a time through descriptors, refusing every symbolic link on the way,
// so that a folder vetted this way is the one its path named when it was looked at, whatever is
// swapped in later. The trash folders and the desktop tidy's storage folder are vetted so.

// How a folder is held: only to find names in it (a folder on the way, which may lack the read
// bit, as a volume's ".Trashes" of mode 1333 does; O_PATH), or also to list them.
enum class FolderAccess { Search, Read };

// The folder entry `name` of the folder open at `folder`, reached through no link: its descriptor,
// or -1 with the reason ("missing", "a symbolic link on the way", "not a folder", "cannot be
// opened", "a \".\" or \"..\" on the way"). `status`, when given, gets what the descriptor itself
// says of the folder.
int openChildFolder(
    int folder, const QByteArray &name, FolderAccess access, QString *why, struct stat *status);

// The folder that `components` name below the folder at `base` (opened as it is given, to search
// it), each opened by openChildFolder: the folders on the way to search them, the last one with
// `access`. Its descriptor, or -1 with the reason (openChildFolder's, or "the system root cannot be
// opened" when `base` cannot be). `last` and `above`, when given, get the status of the last folder
// and of the one it lies in (the base's own for a single component).
int openFolderThroughNoLink(const QString &base, const QStringList &components, FolderAccess access,
    QString *why, struct stat *last = nullptr, struct stat *above = nullptr);

// Whether a reason of the two above says that nothing stood where a folder was looked for.
bool isMissingReason(const QString &why);

} // namespace platform
