#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Alert.h"

class QDTrashFileNode;
class VettedTrashFolder;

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

// Whether Put Back may go to a location: an absolute path strictly below the system root, compared
// by its names, with no ".." among them. The location comes from a record file that anyone who can
// write the Trash can plant.
bool isPutBackLocation(const QString &location);

// Put Back's move of the entry `name` of a vetted trash folder: for a location it may go to
// (refused ones are logged and not moved), makes the missing folders above it, then moves the item
// there with "mv -n ./NAME LOCATION" started in the folder, unless something already stands at its
// destination. Run as root for another user (the trash owner, under sudo or pkexec), the folders
// are made ("mkdir -p"), the destination looked at ("test") and the move made by tools started
// with that user's rights alone, so that nothing goes where the user could not put it.
PutBackOutcome putBackItem(
    const VettedTrashFolder &folder, const QString &name, const QString &location);

// One line of the Put Back failure alert: the item's name in the Trash and why it stayed there.
QString putBackFailureLine(
    const QString &trashPath, const QString &location, PutBackOutcome outcome);

// The alert that names the items Put Back left in the Trash, one line each (" OK " alone). Shows
// it when there are any.
platform::Alert putBackFailureAlert(const QStringList &lines);
void showPutBackFailures(const QStringList &lines);

// Whether the record's entry still holds the item it was listed with (holdsListedItem). When
// another item stands there now, a log line names its trash path: an action on the record leaves
// that item alone.
bool listedItemIsThere(const QDTrashFileNode &record);

// A record's item, reached from the vetted folder it was listed from (never from its path again).
// Whether it still stands there (a link counts, dangling or not); a record with no folder is
// looked at by its path.
bool recordItemStands(const QDTrashFileNode &record);
// Removes it (VettedTrashFolder::removeEntry); a record with no folder removes nothing.
void removeRecordItem(const QDTrashFileNode &record);
// Secure Erase of it: a file by the secure erase; a folder has its visible files erased (the
// folder erase) and then goes whole. A record with no folder erases nothing.
void secureEraseRecordItem(const QDTrashFileNode &record);
// Put Back of it to `location`; a record with no folder is not moved.
PutBackOutcome putBackRecordItem(const QDTrashFileNode &record, const QString &location);

// The folder that holds a path, held open for as long as this lives: the path's last name is then
// looked at, erased and removed from it, never by the path again. descriptor() is -1 when the
// folder cannot be opened or the path ends in no name of its own ("/", ".", "..").
class ParentFolder
{
public:
    explicit ParentFolder(const QString &path);
    ~ParentFolder();
    ParentFolder(const ParentFolder &) = delete;
    ParentFolder &operator=(const ParentFolder &) = delete;

    int descriptor() const { return m_fd; }
    QString name() const { return m_name; }

private:
    int m_fd = -1;
    QString m_name;
};

// The informative text of the secure-erase alert: for each path " \n " and the path, shown as it
// is.
QString secureEraseInformativeText(const QStringList &paths);

// The confirmation of a secure erase of chosen or dropped items: " Erase " first, then " Cancel ".
platform::Alert secureEraseAlert(const QStringList &paths);

// The alert that offers to remove what resisted with administrator rights: " OK " first, then
// " Cancel ". Its informative text names the items that resisted (their paths given), one a line:
// the first ten, then "and N more".
platform::Alert administratorRemovalAlert(const QStringList &resisting = {});
// Shows it: true for " OK ".
bool askForAdministratorRemoval(const QStringList &resisting = {});
