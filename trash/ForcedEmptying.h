#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The passes of the forced emptying, without the application object: which entries are removed,
// with how many threads, and what is left for the remover.
//
// A trash folder (the home Trash, a volume's ".Trashes", ".Trashes/501" or ".Trashes/502") is
// used only when it passes the vetting (places/TrashFolders.h); a refused one is skipped, logged,
// and empties nothing. Everything inside it then works from the vetted folder: every entry is
// removed by the removal walk (VettedTrashFolder::removeEntry: nothing on or below a mount point
// inside the entry is touched, and an entry that is a mount point is left); up to
// MaxRemovalProcesses of them run at once (fewer where the system gives fewer threads, down to one
// at a time).
//
// A pass acts only on the items it listed: each entry keeps the identity it had when it was
// listed (platform/ItemIdentity.h), and right before its removal its name must still lead to that
// item. An entry whose name leads to another item by then is left alone and logged ("Left alone,
// not the item that was listed: PATH"); it is no survivor either, since what stands there is not
// what the pass was asked to remove. After a removal, the entry counts as a survivor when the item
// listed is still there (a link is followed, so a dangling link left behind is not one).
// Survivors come back as paths, in listing order.

constexpr int MaxRemovalProcesses = 16;

// What the home pass did.
struct HomePassResult
{
    // The pass ran: the home Trash passed the vetting, or there is none (nothing to empty).
    bool ran = false;
    // Why the vetting refused the home Trash; empty when it did not.
    QString refusal;
    QStringList survivors;
    // With measureRemoved, what the entries that are gone now took before their removal (each
    // measured by the rule of measurePathSize right before it); 0 otherwise.
    quint64 removedBytes = 0;
};

// The home pass. Clears the user-immutable flags below the home Trash (as "chflags -R nouchg"),
// lists it (one level, hidden entries included, in listing order) and removes every entry except:
// ".DS_Store" when keepRecordFile is set (it is then not even asked about), and the entries that
// isProtected holds back (asked in listing order, once each, once the entry's identity is taken).
QStringList emptyHomeTrash(const QString &homeTrash, bool keepRecordFile,
    const std::function<bool(const QString &path)> &isProtected);
HomePassResult emptyHomeTrash(const QString &homeTrash, bool keepRecordFile,
    const std::function<bool(const QString &path)> &isProtected, bool measureRemoved);

// The volume pass. For each volume whose path contains "/Volumes/" in any letter case, in order
// (the start-up volume never counts), its folders ".Trashes/501" and ".Trashes/502" that exist and
// pass the vetting, their ".Trashes" too: every entry but ".DS_Store" is removed, except a folder
// whose permission text is "493(drwxrxrx)", which is left alone and always survives (while it is
// the folder listed). Returns the survivors, folder by folder.
QStringList emptyVolumeTrashes(const QStringList &mountedVolumes);

// The question before an emptying: `message` with " Empty Trash " and " Cancel " (all three looked
// up in the localization table). Logs "Empty Trash" or "Cancel"; true for " Empty Trash ".
bool confirmEmptyTrash(const QString &message);

// Logs that a request to empty was not started because an emptying runs.
void logEmptyingAlreadyRunning();
// Tells the user who asked to empty that an emptying runs already (" OK ").
void showEmptyingAlreadyRunning();

// Tests hold the worker at a named point ("listsTaken" once the run has its copy of the
// protection lists, "homeTrashListed" once the home pass has listed and judged its entries and
// before it removes any, "homePassDone" after the home pass and its alert). nullptr removes the
// hook.
void setForcedEmptyingCheckpointForTesting(std::function<void(const char *point)> checkpoint);
void forcedEmptyingCheckpoint(const char *point);
