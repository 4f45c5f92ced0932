#pragma once

#include <QString>

namespace platform {

// The parts of a path as the Mac's path operations give them, by its text alone ("/" separates).

// The text after the last "/", the whole path when it has none.
QString lastPathComponent(const QString &path);

// The text after the last dot of the path's last component; empty when it has none.
QString pathExtension(const QString &path);

} // namespace platform
