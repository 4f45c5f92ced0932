#pragma once

#include <QString>
#include <QStringList>

#include "desktop/JXFileNode.h"

namespace testsupport {

// The records' names, in list order.
QStringList recordNames(const JXFileNodeList &records);

// The record's icon once a picture's own icon has come from its worker (the stand-in when none
// comes within the time-out), the event loop turning meanwhile.
platform::SizedImage madeFileIcon(const JXFileNode &record);

// Sets an item's modification time (of a link itself, not its target), to whole seconds.
bool setModificationTime(const QString &path, qint64 seconds);

} // namespace testsupport
