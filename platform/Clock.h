#pragma once

#include <QDateTime>

#include <functional>

namespace platform {

// The current date and time (UTC, millisecond precision). Every rule that compares a stored date
// with "now" asks here, so that tests can set the time instead of waiting for it.
QDateTime currentDate();

// Replaces the clock (tests); nullptr restores the system clock.
void setClockForTesting(std::function<QDateTime()> clock);

} // namespace platform
