#pragma once

#include <QList>
#include <QString>

namespace platform {

// The session's login items, over XDG autostart: each item is a desktop entry in
// $XDG_CONFIG_HOME/autostart ($HOME/.config/autostart when unset) that the desktop starts at login.
class LoginItems
{
public:
    struct Item
    {
        QString entryPath; // the desktop entry's file
        // What the entry starts: the bundle folder when its program lies in
        // <bundle>/Contents/MacOS, else the program's path; empty when the entry cannot be resolved
        // (no Exec, bad quoting).
        QString resolvedPath;
    };

    static QString autostartFolder();

    // Writes the desktop entry <autostart>/<bundle identifier>.desktop, whose Exec starts the
    // bundle's program. An entry of that name that starts something else (another copy of the
    // program, or anything that cannot be resolved) is left as it is, and the bundle's entry goes
    // under the next free name of <bundle identifier>-2.desktop, -3 and on. The bundle's own entry
    // under one of these names is replaced, so a second insertion leaves one entry. False when the
    // bundle has no identifier or program, the path cannot be written into a desktop entry, or
    // every name is taken.
    static bool insertBundle(const QString &bundlePath);

    // Every desktop entry of the folder, in name order.
    static QList<Item> snapshot();

    static bool removeItem(const Item &item);
};

// The Exec value that starts a program with no arguments: the path quoted as the desktop-entry
// format asks (reserved characters inside double quotes, with \ " ` $ escaped, % doubled), then
// escaped as a desktop-entry string (\\, \n, \t, \r). Empty for an empty path.
QString desktopEntryExecValue(const QString &programPath);

// The program of an Exec value: the first argument, unquoted. Empty when there is none or its
// quoting is broken.
QString programOfDesktopEntryExec(const QString &execValue);

} // namespace platform
