#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The places every trash operation works on. Per-user paths are built from the login name, never
// from the home folder the system reports, and are taken relative to the system root.
QString homeTrashPath(); // /Users/<login>/.Trash
QString homeTrashRecordFilePath(); // /Users/<login>/.Trash/.DS_Store

// The mounted local volumes whose path contains "/Volumes/" in any letter case, in their order.
// The start-up volume (the system root, "/" without one) never counts, even where the system root
// lies below such a folder.
QStringList trashVolumePaths(const QStringList &mountedVolumes);
// The same for the workspace's volumes.
QStringList trashVolumePaths();

// A volume's two trash folders, for the fixed user ids 501 and 502, in that order.
QStringList volumeTrashFolders(const QString &volumePath);

// The leading decimal number of the measuring tool's output, in kilobyte blocks, as bytes: the
// output is cut at its first blank, and a first piece that does not begin with digits gives 0.
quint64 duOutputToBytes(const QByteArray &output);

// The size of a path: a folder measures what "/usr/bin/du -k -d 0" prints for it (times 1024);
// anything else its own recorded size (a link is not followed); 0 when it cannot be read.
quint64 measurePathSize(const QString &path);
