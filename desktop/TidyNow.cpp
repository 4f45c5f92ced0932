#include "desktop/TidyNow.h"

#include "platform/FileManager.h"

QString desktopFolderPath()
{
    return platform::rootedPath(QStringLiteral("/Users/%1/Desktop").arg(platform::loginName()));
}

QString storageFolderPath(const QString &storageLocation)
{
    return QStringLiteral("%1/com.Quarnix.Pellory").arg(storageLocation);
}

QStringList moveDesktopEntries(const QString &desktopFolder, const QString &storageFolder)
{
    const platform::FileManager &files = platform::FileManager::defaultManager();
    files.createDirectoryAtPath(storageFolder, true);
    QStringList moved;
    for (const QString &name : files.contentsOfDirectoryAtPath(desktopFolder)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString source = QStringLiteral("%1/%2").arg(desktopFolder, name);
        const QString destination = QStringLiteral("%1/%2").arg(storageFolder, name);
        if (files.moveItemAtPath(source, destination))
            moved.append(destination);
    }
    return moved;
}
