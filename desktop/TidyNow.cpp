#include "desktop/TidyNow.h"

#include "platform/FileManager.h"
#include "platform/Log.h"

QString desktopFolderPath()
{
    return platform::rootedPath(QStringLiteral("/Users/%1/Desktop").arg(platform::loginName()));
}

QString storageFolderPath(const QString &storageLocation)
{
    return QStringLiteral("%1/com.Quarnix.Pellory").arg(storageLocation);
}

bool isExistingFolder(const QString &path)
{
    bool isFolder = false;
    return !path.isEmpty()
        && platform::FileManager::defaultManager().fileExistsAtPath(path, &isFolder) && isFolder;
}

QStringList moveDesktopEntries(const QString &desktopFolder, const QString &storageFolder)
{
    using Result = platform::FileManager::MoveResult;
    const platform::FileManager &files = platform::FileManager::defaultManager();
    // Only the storage folder itself is made: a location that is missing (a volume's path while
    // it is unplugged) gets nothing, where the volume would later hide it.
    files.createDirectoryAtPath(storageFolder, false);
    if (!isExistingFolder(storageFolder))
        return {};
    // What moves of an ended run left (a kill in mid-copy) goes first.
    files.removeLeftoverMoveCopies(storageFolder);
    files.removeLeftoverMoveCopies(desktopFolder);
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
        switch (files.moveItem(source, destination)) {
        case Result::Moved:
            moved.append(destination);
            break;
        case Result::SourceRemains:
            // The copy stands in the storage folder: listed, so that nothing is hidden there.
            platform::log(QStringLiteral("Tidy: %1 was copied to the storage folder but could not "
                                         "be removed whole from the Desktop")
                              .arg(source));
            moved.append(destination);
            break;
        case Result::HoldsMountPoint:
            platform::log(
                QStringLiteral("Tidy: %1 is or holds a mounted volume; it stays on the Desktop")
                    .arg(source));
            break;
        case Result::NotRemovable:
            platform::log(QStringLiteral("Tidy: %1 cannot be removed whole from the Desktop; it "
                                         "stays there")
                              .arg(source));
            break;
        case Result::Failed:
            break;
        }
    }
    return moved;
}
