// The application object's part of the trash item record: an item's permission text.
#include "app/AppDelegate.h"

#include "platform/FileManager.h"
#include "trash/TrashPermission.h"

QString AppDelegate::getFilePermissionwithPath(const QString &path)
{
    // The item's own attributes: a symbolic link is described by its own bits and is no folder.
    const auto attributes = platform::FileManager::defaultManager().attributesOfItemAtPath(path);
    if (!attributes)
        return QString();
    return permissionText(attributes->permissions, attributes->isDirectory);
}
