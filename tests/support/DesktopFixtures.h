#pragma once

#include <QString>
#include <QStringList>

#include "desktop/JXFileNode.h"

namespace testsupport {

// The records' names, in list order.
QStringList recordNames(const JXFileNodeList &records);

// Sets an item's modification time (of a link itself, not its target), to whole seconds.
bool setModificationTime(const QString &path, qint64 seconds);

} // namespace testsupport
