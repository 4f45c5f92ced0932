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
        // An entry the storage folder's path goes through stays. A folder's move into its own
        // subtree fails by itself, but a link would be moved into the folder it leads to, taking
        // the way to the storage folder with it: every later move of the pass would fail, and the
        // next tidy would make a new storage folder in its place.
        if (storageFolder == source || storageFolder.startsWith(source + QLatin1Char('/')))
            continue;
        const QString destination = QStringLiteral("%1/%2").arg(storageFolder, name);
        if (files.moveItemAtPath(source, destination))
            moved.append(destination);
    }
    return moved;
}
