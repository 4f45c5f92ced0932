#pragma once

#include <QDateTime>
#include <QString>

namespace platform {

// A date's standard description: its UTC calendar day and time of day and the zone offset,
// "2017-05-12 10:11:12 +0000".
QString standardDateDescription(const QDateTime &date);

} // namespace platform
