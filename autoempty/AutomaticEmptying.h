#pragma once

#include <QDateTime>
#include <QString>

class PPopoverviewConterller;

// The interval of a schedule title of the settings panel, in seconds, matched exactly: "Daily"
// 86400, "3 Days" 259200, "Every Week" 604800, "Two Weeks" 1209600, "Monthly" 2592000,
// "Two Months" 5184000; 0 for any other title.
quint64 scheduleIntervalForTitle(const QString &title);

// The whole seconds from `last` to `now`, truncated toward zero. A `last` later than `now` (the
// clock was set back) or missing counts as 0 seconds.
quint64 wholeSecondsElapsed(const QDateTime &last, const QDateTime &now);

// Whether the schedule is due: its interval is at most the whole seconds elapsed.
bool scheduleIsDue(const QString &title, const QDateTime &last, const QDateTime &now);

// Shows the last emptying in the settings panel: LastsCleanTrashData (when stored) and the UTC day
// of LastCleanDate, "(2024-05-01)". Nothing when no LastCleanDate is stored.
void showLastEmptying(PPopoverviewConterller *controller);
