#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "trash/QDTrashFileNode.h"

class VettedTrashFolder;

// A record for the entry `name` of a vetted trash folder with what every builder sets alike: the
// folder and the name the item's actions start from, the trash path, the shown name (a leading "."
// dropped), the modification date and permission text when the item's attributes can be read (from
// the folder), and bFile (a link counts as what it points to). Size and put-back location are the
// caller's.
std::shared_ptr<QDTrashFileNode> newTrashRecord(
    const std::shared_ptr<VettedTrashFolder> &folder, const QString &name, bool isDirectory);

// The entries of a vetted trash folder that stand there (a dangling link or a link loop counts, as
// a file), in listing order; none for no folder.
struct TrashEntry
{
    QString name;
    QString path;
    bool isDirectory = false;
};
std::vector<TrashEntry> listTrashFolder(const std::shared_ptr<VettedTrashFolder> &folder);

// The trash window's total: "Trash Storage - - " and the home Trash's size text.
QString trashStorageText(quint64 homeTrashTotal);
