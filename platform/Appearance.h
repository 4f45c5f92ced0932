#pragma once

#include <functional>
#include <optional>

namespace platform {

// Whether the desktop shows the dark appearance: the freedesktop settings portal's colour scheme
// (org.freedesktop.appearance color-scheme: 1 prefers dark, 2 prefers light) when a portal gives
// one; otherwise the global defaults' AppleInterfaceStyle equal to "Dark". The portal is asked once
// and then followed through its change signal, so that asking is cheap (the status icon asks every
// second).
bool isDarkAppearance();

// Replaces the portal's answer (tests): the function answers dark, light, or no preference
// (nullopt); nullptr restores the real portal.
void setPortalAppearanceForTesting(std::function<std::optional<bool>()> answer);

} // namespace platform
