#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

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

    // Variables the login start sets for the program, in their order.
    using Environment = QList<QPair<QString, QString>>;

    // Writes the desktop entry <autostart>/<bundle identifier>.desktop, whose Exec starts the
    // bundle's program, through "/usr/bin/env NAME=VALUE..." when an environment is given (NAME of
    // letters, digits and "_"; a value that a desktop entry cannot carry refuses the entry). An
    // entry of that name that starts something else (another copy of the program, or anything that
    // cannot be resolved) is left as it is, and the bundle's entry goes under the next free name of
    // <bundle identifier>-2.desktop, -3 and on. The bundle's own entry under one of these names is
    // replaced, so a second insertion leaves one entry. False when the bundle has no identifier or
    // program, the path cannot be written into a desktop entry, or every name is taken.
    static bool insertBundle(const QString &bundlePath, const Environment &environment = {});

    // Every desktop entry of the folder, in name order.
    static QList<Item> snapshot();

    static bool removeItem(const Item &item);
};

// The Exec value of a command line: each argument quoted as the desktop-entry format asks (inside
// double quotes, with \ " ` $ escaped, % doubled), joined by blanks, then escaped as a
// desktop-entry string (\\, \n, \t, \r). Empty when an argument is empty.
QString desktopEntryExecValue(const QStringList &arguments);
// The Exec value that starts a program with no arguments.
QString desktopEntryExecValue(const QString &programPath);

// The arguments of an Exec value, unquoted ("%%" read as "%"). Empty when its quoting is broken.
QStringList argumentsOfDesktopEntryExec(const QString &execValue);

// The program of an Exec value: the first argument, or the one after "env" and its NAME=VALUE
// arguments. Empty when there is none or the quoting is broken.
QString programOfDesktopEntryExec(const QString &execValue);

} // namespace platform
