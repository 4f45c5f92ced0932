#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// mountinfo and fstab write a blank, tab, newline and backslash in a path as "\ooo" (octal): the
// field with those made bytes again.
QByteArray unescapeMountPath(const QByteArray &field);

// The mount points that a file-system table in the form of /etc/fstab names (its second field),
// in their order: lines that are blank or comments, swap entries and entries with no absolute
// mount point are left out.
QStringList parseFstabMountPoints(const QByteArray &fstab);

// The mount point that /etc/fstab names for `path` (the path itself or a folder above it, "/"
// aside) while nothing is mounted there: a location under it lies on the folder beneath, where the
// volume would hide what is put there once it is mounted again. Empty when every such mount point
// is mounted (the root of a mount: another device than the folder above, or the kernel's mount-root
// mark), or when the table names none.
QString unmountedFstabMountPointOf(const QString &path);

// Test seam: the table read in place of /etc/fstab; an empty path restores it.
void setFstabPathForTesting(const QString &path);

} // namespace platform
