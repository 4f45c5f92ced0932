#pragma once

#include <QString>

#include <optional>

// The per-user places of the cookie viewer, under /Users/<login name> of the system root.

// Safari's cookie file: "Library/Cookies/Cookies.binarycookies" when it exists, else the
// sandboxed "Library/Containers/com.apple.Safari/Data/Library/Cookies/Cookies.binarycookies".
QString safariCookieFilePath();

// Chrome's default profile database: "Default/Cookies" when it exists, else
// "Default/Network/Cookies" when that does, else the first.
QString chromeCookieFilePath();

// "Library/Application Support/Firefox/Profiles".
QString firefoxProfilesPath();

// "cookies.sqlite" of the first entry of the profiles folder (in the file system's order) whose
// name does not begin with "."; none without such an entry or folder.
std::optional<QString> firefoxCookieFilePath();

QString cookieOpenPanelFolder(); // Documents
QString cookieExportFolder(); // Downloads/com.Quarnix.Norvane
