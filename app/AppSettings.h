#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

class QAbstractButton;

namespace platform {
class Defaults;
}

// Yes/no settings are the strings "YES" and "NO". Only a string is compared, exactly and with
// case: a value of any other kind is neither.
bool settingEquals(const QVariant &value, const char *text);

// The launch fills in the absent defaults (TrashStorage 500000000 as an unsigned 64-bit number,
// BAutoTidy "YES", BShowWarning "YES"), never replacing a present value, and synchronises.
void fillInAbsentDefaults(platform::Defaults &defaults);

// Whether a stored LastCleanDate can stand as the last emptying: a date no later than `now`. The
// launch replaces any other value (none, a string, a number, a date ahead) with now, so that the
// schedule counts from a real time.
bool lastCleanDateIsUsable(const QVariant &stored, const QDateTime &now);

// LaunchAsAgentApp, read as a boolean: an agent application keeps its Dock icon as it is.
bool launchesAsAgent(const platform::Defaults &defaults);

// Whether a check box is exactly in the on state: a box in the mixed state, or none, is off.
bool isCheckBoxOn(const QAbstractButton *box);
