#pragma once

#include <QSizeF>
#include <QString>

#include <memory>

#include "desktop/JXFileNode.h"

// The kinds a desktop record can have, exactly as fileKindType holds them.
namespace DesktopKind {
inline const QString Folder = QStringLiteral("Folder");
inline const QString Pictures = QStringLiteral("Pictures");
inline const QString Documents = QStringLiteral("Documents");
inline const QString Archives = QStringLiteral("Archives");
inline const QString Other = QStringLiteral("Other");
} // namespace DesktopKind

// The kind of the item at path: a folder (a link to one counts) is "Documents" when its extension
// is exactly "rtfd", else "Folder"; anything else, missing items included, goes by its extension
// through the picture, archive and document tables, in that order, else "Other".
QString desktopKindOfPath(const QString &path);

// The size a picture's icon is shown at: a wide picture 64 wide, any other 54 high, the aspect
// kept, computed without rounding.
QSizeF pictureIconSize(const QSizeF &picture);

// Builds and classifies the record of the item at path, as the storage-folder scan and the image
// browser do. A record is made whatever lies there: without readable attributes it keeps no size
// text, no dates and size 0. The icon (the workspace's icon at 64 by 64 points, or a picture
// itself at pictureIconSize) is made when first asked for; a picture's is decoded on a worker
// from then on, the workspace's icon standing in until it has come. Main thread.
std::shared_ptr<JXFileNode> buildDesktopRecord(const QString &path);
