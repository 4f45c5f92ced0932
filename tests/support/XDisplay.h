#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

// Tests that need a real X server: the test program runs each such test function again in a
// child under a virtual X server (xvfb-run), where Qt draws through xcb; the X utilities tell
// what the server shows.
namespace testsupport {

// The first of these programs that is not installed; empty when every one is.
QString missingProgram(const QStringList &programs);

// In the test program: runs the current test function (of a data-driven one, the current row)
// again in a child under a virtual X server of 1024x640 pixels, the child's last argument being
// `marker`. True when the child passed.
bool rerunUnderVirtualDisplay(const char *marker);

// In main(): whether the program was started as such a child. The marker is taken off the
// arguments and Qt is told to draw on the X server.
bool startedUnderVirtualDisplay(int &argc, char **argv, const char *marker);

// Ends a program that a test started beside the X server (a tray host, a window manager), when it
// still runs.
void endProgram(QProcess &program);

// What xwininfo says of a window; empty when it cannot say (no such window).
QString windowInfo(WId window, const QStringList &options = {});
// The window's parent in the X server's tree; 0 for the root or when it cannot be told.
WId parentWindow(WId window);
// The process that owns the window (_NET_WM_PID), 0 when it does not say.
qint64 windowPid(WId window);
bool isViewable(WId window);

// Whether the X server stacks `upper`'s window above `lower`'s: compared are the windows that
// hold them among the root window's children (a window manager's frames, or the windows
// themselves without one). False when either is not on the server.
bool stackedAbove(QWidget *upper, QWidget *lower);

} // namespace testsupport
