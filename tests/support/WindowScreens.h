#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// Shows a window as Dovrel first shows it: centred at the size its layout gives it.
void showAtDefaultSize(QWidget *window);

// The controls of a shown window that are not shown whole at its present size, each named with
// what is wrong: one that reaches out of a widget it lies in, one narrower or lower than its text
// needs, or one that lies in the style's margin along the window's edges. Controls inside a
// scrolling view are left out (they scroll). Empty when everything is whole.
QStringList controlsNotShownWhole(QWidget *window);

// Saves what the window shows as build/screens/<name>.png.
bool saveScreen(QWidget *window, const QString &name);

} // namespace testsupport
