#pragma once

#include <QString>
#include <QStringList>

// The Desktop folder, "/Users/<login>/Desktop" under the system root.
QString desktopFolderPath();

// The storage folder inside a storage location: "<location>/com.Quarnix.Pellory".
QString storageFolderPath(const QString &storageLocation);

// Whether a path names an existing folder (a link to one counts).
bool isExistingFolder(const QString &path);

// The moves of one tidy pass: creates the storage folder inside its location, which must exist
// (nothing else is created: a missing location moves nothing), removes what moves of ended runs
// left in the storage folder and on the Desktop, then moves each entry of the Desktop folder
// whose name does not begin with "." into it whole, under the same name and never over an
// existing one, in the order the folder lists them. Returns the destinations of the moves that
// succeeded, in that order. A move that fails (the name is taken, no permission, the entry is or
// holds the storage folder) leaves its entry where it is; so does an entry that the storage
// folder's path goes through (a link among them), and, across devices, one that is or holds a
// mount point or could not be removed whole (both logged). A copy whose source could not be
// removed after all is listed with the moved ones (and logged). Any thread.
QStringList moveDesktopEntries(const QString &desktopFolder, const QString &storageFolder);
