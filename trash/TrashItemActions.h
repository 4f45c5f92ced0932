#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Alert.h"

class QDTrashFileNode;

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

// What became of an item that Put Back was asked to move.
enum class PutBackOutcome {
    Moved, // nothing is left at its trash path
    NoLocation, // its put-back location is "--"
    FolderNotMade, // the folder above the location is missing and could not be made
    DestinationTaken, // something already stands where it would go
    NotMoved, // the move was tried and left it in the Trash
};

// Put Back's move: for a known location, makes the missing folders above it, then moves the item
// there with "mv -n" unless something already stands at its destination.
PutBackOutcome putBackItem(const QString &trashPath, const QString &location);

// One line of the Put Back failure alert: the item's name in the Trash and why it stayed there.
QString putBackFailureLine(
    const QString &trashPath, const QString &location, PutBackOutcome outcome);

// The alert that names the items Put Back left in the Trash, one line each (" OK " alone). Shows
// it when there are any.
platform::Alert putBackFailureAlert(const QStringList &lines);
void showPutBackFailures(const QStringList &lines);

// Whether the record's path still holds the item it was listed with. When another item stands
// there now, a log line names the path: an action on the record leaves that item alone.
bool listedItemIsThere(const QDTrashFileNode &record);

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
