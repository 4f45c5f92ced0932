#include "trash/TrashScan.h"

#include "platform/SizeText.h"
#include "trash/TrashPermission.h"
#include "trash/TrashPlaces.h"

std::shared_ptr<QDTrashFileNode> newTrashRecord(
    const std::shared_ptr<VettedTrashFolder> &folder, const QString &name, bool isDirectory)
{
    auto record = std::make_shared<QDTrashFileNode>();
    record->setTrashFolder(folder, name);
    record->setTheTrashPath(folder->entryPath(name));
    record->setListedIdentity(folder->entryIdentity(name));
    if (const auto status = folder->entryStatus(name)) {
        record->setLastModifiedDate(QDateTime::fromMSecsSinceEpoch(
            qint64(status->st_mtim.tv_sec) * 1000 + status->st_mtim.tv_nsec / 1000000, Qt::UTC));
        record->setTheFilePermission(
            permissionText(status->st_mode & 07777, S_ISDIR(status->st_mode)));
    }
    record->setTheFileName(name.startsWith(QLatin1Char('.')) ? name.mid(1) : name);
    record->setBFile(!isDirectory);
    return record;
}

std::vector<TrashEntry> listTrashFolder(const std::shared_ptr<VettedTrashFolder> &folder)
{
    std::vector<TrashEntry> entries;
    if (!folder)
        return entries;
    const QStringList names = folder->entryNames();
    entries.reserve(size_t(names.size()));
    for (const QString &name : names) {
        // A dangling link or a link loop is an item in the Trash like any other, though nothing
        // lies at its end: it is listed as a file. Only an entry gone since the listing is left
        // out.
        if (!folder->entryStands(name))
            continue;
        const auto followed = folder->entryStatus(name, true);
        entries.push_back(
            { name, folder->entryPath(name), followed && S_ISDIR(followed->st_mode) });
    }
    return entries;
}

QString trashStorageText(quint64 homeTrashTotal)
{
    return QStringLiteral("Trash Storage - - %1").arg(platform::sizeTextString(homeTrashTotal));
}
