#pragma once

class QWidget;

namespace platform {

// The few window operations the feature code uses. Each accepts a null window and does nothing.
void makeKeyAndOrderFront(QWidget *window);
void orderOut(QWidget *window);
void center(QWidget *window);
bool isVisible(const QWidget *window);

// Shows a window as a sheet on another: a modal child of that window, placed over its top edge,
// that blocks it until the sheet is hidden (orderOut). With no parent it is shown as it is.
void beginSheet(QWidget *sheet, QWidget *parent);
// The window a sheet was last begun on; null for a window that is not a sheet.
QWidget *sheetParent(const QWidget *sheet);

} // namespace platform
