#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "trash/QDTrashFileNode.h"

// A record for the entry `name` at `path` with what every builder sets alike: the trash path, the
// shown name (a leading "." dropped), the item's device and inode, modification date and
// permission text when its attributes can be read, and bFile (a link counts as what it points to).
// Size and put-back location are the caller's.
std::shared_ptr<QDTrashFileNode> newTrashRecord(
    const QString &path, const QString &name, bool isDirectory);

// The entries of a trash folder that exist (a dangling link is nothing), in listing order.
struct TrashEntry
{
    QString name;
    QString path;
    bool isDirectory = false;
};
std::vector<TrashEntry> listTrashFolder(const QString &folder);

// The trash window's total: "Trash Storage - - " and the home Trash's size text.
QString trashStorageText(quint64 homeTrashTotal);

// Runs measure(i) for i in [0, count) on several threads at once; returns when all are done.
void measureInParallel(size_t count, const std::function<void(size_t)> &measure);
