#pragma once

#include <QDateTime>
#include <QString>

// A date's standard description: its UTC calendar day and time of day and the zone offset,
// "2017-05-12 10:11:12 +0000".
QString standardDateDescription(const QDateTime &date);

// The last-emptying text of the settings popover: "(2026-12-15)", the date's UTC day.
QString lastCleanDateText(const QDateTime &date);

// The trash table's date text: the description without its zone offset when it splits into exactly
// three blank-separated pieces, else the whole description.
QString trashTableDateText(const QDateTime &date);
