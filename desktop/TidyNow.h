#pragma once

#include <QString>
#include <QStringList>

#include "platform/FileManager.h"

// The Desktop folder, "/Users/<login>/Desktop" under the system root.
QString desktopFolderPath();

// The storage folder inside a storage location: "<location>/com.Quarnix.Pellory".
QString storageFolderPath(const QString &storageLocation);

// How one tidy pass went, beside what it moved.
struct TidyReport
{
    QString refusal; // why nothing was moved: the storage folder was refused (empty when used)
    QStringList stayed; // each Desktop entry that stayed, whole or in part: "<name>: <why>"
};

// Why a move left its item, or part of it, where it was: a sentence for the user, naming what
// stayed; empty for a move that took the item whole.
QString moveStayReason(
    platform::FileManager::MoveResult result, const platform::FileManager::MoveReport &report);

// The moves of one tidy pass. The storage folder is vetted first (VettedStorageFolder: made inside
// its location, which must exist, when it is missing; refused when it, or anything on the way to
// it, is a link, when it is another user's, or when its location waits for its volume): refused,
// nothing moves and the reason is in report->refusal. Then what moves of ended runs left in the
// storage folder and on the Desktop is removed, and each entry of the Desktop folder whose name
// does not begin with "." is moved into it whole, under the same name and never over an existing
// one, in the order the folder lists them, through the held folders. Returns the destinations of
// the moves that put an item in the storage folder, in that order: those that moved whole, and
// those across devices that moved in part or whose source could not be removed whole (listed, so
// that nothing lies unseen there). Every entry that stays on the Desktop, whole or in part, is
// logged with its reason and named in report->stayed: a move that fails (the name is taken, no
// permission, it does not fit, it holds a socket...), an entry the storage folder's path goes
// through, and, across devices, one that is or holds a mount point or could not be removed whole.
// Any thread.
QStringList moveDesktopEntries(
    const QString &desktopFolder, const QString &storageFolder, TidyReport *report = nullptr);
