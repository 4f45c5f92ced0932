#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// Shows a window as Dovrel first shows it: centred at the size its layout gives it.
void showAtDefaultSize(QWidget *window);

// What of a shown window is not shown whole at its present size, each named with what is wrong:
// a title that its title bar would cut short, a control that reaches out of a widget it lies in,
// one narrower or lower than its text needs, or one that lies in the style's margin along the
// window's edges. Controls inside a scrolling view are left out (they scroll). Empty when
// everything is whole.
QStringList controlsNotShownWhole(QWidget *window);

// The width a window's title bar needs for its whole title: the title in the bold application
// font (as window managers draw titles), beside four buttons as high as the bar.
int titleWidthNeeded(const QWidget *window);

// Saves what the window shows as build/screens/<name>.png.
bool saveScreen(QWidget *window, const QString &name);

} // namespace testsupport
