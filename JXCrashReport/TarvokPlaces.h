#pragma once

#include <QString>
#include <QStringList>

// Tarvok's own rules over the trash places it shares with Dovrel (places/TrashFolders.h): which of
// the paths it was started with it may remove.
namespace tarvok {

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
