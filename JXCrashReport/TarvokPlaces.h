#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// The places Tarvok works on, found by the same rules as Dovrel's (Tarvok carries its own copy and
// takes nothing from Dovrel): the home Trash from the login name, the volume trashes from the
// mounted volumes whose path holds "/Volumes/" in any letter case.
namespace tarvok {

QString homeTrashPath(); // <root>/Users/<login>/.Trash
QStringList trashVolumes(const QStringList &mountedVolumes);
QString volumeTrashRoot(const QString &volume); // <volume>/.Trashes
QStringList volumeUserTrashes(const QString &volume); // .Trashes/501, then .Trashes/502

// The size of a path: a folder measures what "/usr/bin/du -k -d 0" prints for it, times 1024;
// anything else its own size (a link is not followed); 0 when it does not exist.
quint64 folderSize(const QString &path);

// The user id of the login name (the user Tarvok acts for); the real user id when unknown.
uid_t loginUid();

// Whether root may work in a trash folder: the folder and every folder between the system root
// and it are real folders (no symbolic link on the way), and the folder is owned by `user` or by
// root. `why` tells what is wrong otherwise.
bool isUsableTrashFolder(const QString &folder, uid_t user, QString *why = nullptr);

// The same test, keeping what it vetted: a descriptor of the folder itself (close it), or -1. Tools
// that root runs in the folder work from this descriptor, so that a link planted on the folder's
// path after the test cannot lead them anywhere else.
int openUsableTrashFolder(const QString &folder, uid_t user, QString *why = nullptr);

// The arguments that name something Tarvok may remove: absolute paths with no ".." component whose
// folder is exactly one of `trashFolders` and that still exist (a link counts, dangling or not).
// Every other argument lands in `refused` with the reason.
struct ConfinedArguments
{
    QStringList accepted;
    QStringList refused; // "<argument>: <reason>"
};
ConfinedArguments confineToTrashEntries(
    const QStringList &arguments, const QStringList &trashFolders);

// A path's bytes for the system, and back; names that are not UTF-8 keep their bytes.
QByteArray encodePath(const QString &path);
QString decodePath(const QByteArray &bytes);

} // namespace tarvok
