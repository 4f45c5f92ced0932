#include "trash/TrashPlaces.h"

#include "app/AppDelegate.h"

quint64 AppDelegate::fastFolderSizeAtFilePath(const QString &path)
{
    return measurePathSize(path);
}

quint64 AppDelegate::getTrashFileSize()
{
    // The home Trash is measured from its vetted folder; one refused measures nothing.
    const auto homeTrash = VettedTrashFolder::openForUse(homeTrashPath());
    return homeTrash ? homeTrash->measureEntry(QStringLiteral(".")) : 0;
}
