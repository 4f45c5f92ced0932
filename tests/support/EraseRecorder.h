#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

// Records every file that the secure erase overwrites (platform/SystemTools.h), by the path its
// folder had and its name there, once its first pass is made: the tests' view of what was erased,
// as a stub tool records its arguments. One recorder at a time; it removes its seam when it goes.
class EraseRecorder
{
public:
    EraseRecorder();
    ~EraseRecorder();
    EraseRecorder(const EraseRecorder &) = delete;
    EraseRecorder &operator=(const EraseRecorder &) = delete;

    QList<QByteArray> erasedPaths() const; // in the order the erases were made
    void clear();
    // Each erase then waits, after its first pass, until the file `releaseFile` exists (a minute
    // at most); "{name}" in it stands for the erased file's name.
    void holdUntilFileExists(const QString &releaseFile);
};

// Records every removal (platform/FolderWalk.h removeTreeAt) and every flag clearing
// (clearImmutableFlagsBelow) this process starts, by the path of its folder and its name ("." for
// the folder itself), and lets chosen removals fail as an item that resists would. One recorder at
// a time; it removes its seams when it goes.
class RemovalRecorder
{
public:
    RemovalRecorder();
    ~RemovalRecorder();
    RemovalRecorder(const RemovalRecorder &) = delete;
    RemovalRecorder &operator=(const RemovalRecorder &) = delete;

    // A removal of a name that holds `text` leaves its entry where it is.
    void failWhenNameContains(const QByteArray &text);

    QStringList removedPaths() const; // the removals asked for, in the order they were made
    QStringList flagClearedPaths() const;
    void clear();
};

} // namespace testsupport
