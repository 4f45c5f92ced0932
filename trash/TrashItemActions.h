#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Alert.h"

// The rows an item action of the trash table works on, fixed before anything is removed: none
// when the clicked row is not a row of the list (whatever is selected); the clicked row alone when
// fewer than two rows are selected; otherwise the clicked row and every selected row, each once,
// in list order.
QList<qsizetype> chosenRecordRows(
    qsizetype clickedRow, const QList<qsizetype> &selectedRows, qsizetype rowCount);

// Whether anything stands at a path, the path itself looked at: a link counts, dangling or not.
bool itemStandsAtPath(const QString &path);

// Where Put Back would leave an item: inside the location under the item's name in the trash when
// the location is an existing folder, otherwise the location itself.
QString putBackDestination(const QString &location, const QString &nameInTrash);

// Put Back's move: makes the missing folders above the location, then moves the item there with
// "mv -n" unless something already stands at its destination. The caller looks whether the item
// left the Trash.
void putBackItem(const QString &trashPath, const QString &location);

// The folder erase: every file below the folder whose name and whose folders' names do not begin
// with "." is securely removed (srm), depth first, in listing order. It removes no folder, never
// goes through a link (a link is removed as a link, its target untouched) and never opens a special
// file. Safe on any thread.
void eraseFolderFiles(const QString &folder);

// The informative text of the secure-erase alert: for each path " \n " and the path, shown as it
// is.
QString secureEraseInformativeText(const QStringList &paths);

// The confirmation of a secure erase of chosen or dropped items: " Erase " first, then " Cancel ".
platform::Alert secureEraseAlert(const QStringList &paths);

// The alert that offers to remove what resisted with administrator rights: " OK " first, then
// " Cancel ".
platform::Alert administratorRemovalAlert();
// Shows it: true for " OK ".
bool askForAdministratorRemoval();
