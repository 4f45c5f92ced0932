#include "trash/TrashPlaces.h"

#include "app/AppDelegate.h"
#include "platform/FileManager.h"
#include "platform/Task.h"
#include "platform/Workspace.h"

QString homeTrashPath()
{
    return platform::rootedPath(QStringLiteral("/Users/%1/.Trash").arg(platform::loginName()));
}

QString homeTrashRecordFilePath()
{
    return platform::rootedPath(
        QStringLiteral("/Users/%1/.Trash/.DS_Store").arg(platform::loginName()));
}

QStringList trashVolumePaths(const QStringList &mountedVolumes)
{
    const QString root = platform::systemRoot();
    const QString startupVolume = root.isEmpty() ? QStringLiteral("/") : root;
    QStringList volumes;
    for (const QString &volume : mountedVolumes) {
        if (volume != startupVolume
            && volume.contains(QLatin1String("/Volumes/"), Qt::CaseInsensitive))
            volumes.append(volume);
    }
    return volumes;
}

QStringList trashVolumePaths()
{
    return trashVolumePaths(platform::Workspace::shared().mountedLocalVolumePaths());
}

QStringList volumeTrashFolders(const QString &volumePath)
{
    return { QStringLiteral("%1/.Trashes/501").arg(volumePath),
        QStringLiteral("%1/.Trashes/502").arg(volumePath) };
}

quint64 duOutputToBytes(const QByteArray &output)
{
    quint64 blocks = 0;
    for (const char c : output) {
        if (c < '0' || c > '9')
            break;
        const quint64 digit = quint64(c - '0');
        if (blocks > (~quint64(0) - digit) / 10)
            return ~quint64(0); // a number too long for 64 bits saturates
        blocks = blocks * 10 + digit;
    }
    if (blocks > ~quint64(0) / 1024)
        return ~quint64(0);
    return blocks * 1024;
}

quint64 measurePathSize(const QString &path)
{
    const platform::FileManager &files = platform::FileManager::defaultManager();
    bool isDirectory = false;
    if (files.fileExistsAtPath(path, &isDirectory) && isDirectory) {
        // The tool's exit status is not looked at: whatever total it printed counts.
        const platform::TaskResult result = platform::runTask(QStringLiteral("/usr/bin/du"),
            { QStringLiteral("-k"), QStringLiteral("-d"), QStringLiteral("0"), path });
        return duOutputToBytes(result.standardOutput);
    }
    const auto attributes = files.attributesOfItemAtPath(path);
    return attributes ? attributes->size : 0;
}

quint64 AppDelegate::fastFolderSizeAtFilePath(const QString &path)
{
    return measurePathSize(path);
}

quint64 AppDelegate::getTrashFileSize()
{
    return fastFolderSizeAtFilePath(homeTrashPath());
}
