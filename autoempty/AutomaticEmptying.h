#pragma once

#include <QDateTime>
#include <QString>

// The interval of a schedule title of the settings panel, in seconds, matched exactly: "Daily"
// 86400, "3 Days" 259200, "Every Week" 604800, "Two Weeks" 1209600, "Monthly" 2592000,
// "Two Months" 5184000; 0 for any other title.
quint64 scheduleIntervalForTitle(const QString &title);

// The whole seconds from `last` to `now`, truncated toward zero. A `last` later than `now` (the
// clock was set back) or missing counts as 0 seconds.
quint64 wholeSecondsElapsed(const QDateTime &last, const QDateTime &now);

// Whether the schedule is due: its interval is at most the whole seconds elapsed.
bool scheduleIsDue(const QString &title, const QDateTime &last, const QDateTime &now);

// The last-emptying text of the settings panel: "(2026-12-15)", the date's UTC day.
QString lastCleanDateText(const QDateTime &date);
