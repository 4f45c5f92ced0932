#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

class QAbstractButton;

namespace platform {
class Defaults;
}

// The one reading of the yes/no settings (BAutoLogin, BAutoTidy, BShowWarning, SenvikTime,
// BSenvikStorage), for the controls they restore and the runs they steer alike. Dovrel stores
// them as the strings "YES" and "NO"; another program may have stored a property-list boolean,
// "yes" or "no" in any letter case, or 1 and 0 (numbers or texts): all read the same.
//
// The value read: yes or no, or nullopt for anything else (no value, another text, another
// number, another kind).
std::optional<bool> yesNoValue(const QVariant &value);
// What a key means when it holds no readable value: on for BAutoTidy, BShowWarning and
// SenvikTime, off for BAutoLogin, BSenvikStorage and any other key.
bool yesNoAbsentValue(const QString &key);
// The setting under `key`, read as above, its absent value where nothing readable is stored. A
// value that is there but not "YES" or "NO" is logged with what it was read as.
bool yesNoSetting(const platform::Defaults &defaults, const QString &key);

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
