#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "trash/QDTrashFileNode.h"

class VettedTrashFolder;

// A record for the entry `name` of a vetted trash folder with what every builder sets alike: the
// folder and the name the item's actions start from, the trash path, the shown name (a leading "."
// dropped), the item's identity (platform/ItemIdentity.h), and its modification date and
// permission text when its attributes can be read (from the folder, a link not followed), and
// bFile (set unless isDirectory). Size and put-back location are the caller's.
std::shared_ptr<QDTrashFileNode> newTrashRecord(
    const std::shared_ptr<VettedTrashFolder> &folder, const QString &name, bool isDirectory);

// The entries of a vetted trash folder that still stand there, in listing order; none for no
// folder. A link is listed like any other entry: a folder when it leads to one, otherwise (a
// dangling link, a link loop, a link to a file) a file. Only an entry gone since the listing is
// left out.
struct TrashEntry
{
    QString name;
    QString path;
    bool isDirectory = false;
};
std::vector<TrashEntry> listTrashFolder(const std::shared_ptr<VettedTrashFolder> &folder);

// The trash window's total: "Trash Storage - - " and the home Trash's size text.
QString trashStorageText(quint64 homeTrashTotal);
