#pragma once

class QWidget;

namespace platform {

// Asked before a window closes (its close button, the window manager, close()).
class WindowDelegate
{
public:
    virtual ~WindowDelegate() = default;
    // NO keeps the window open.
    virtual bool windowShouldClose(QWidget *window) = 0;
};

// Makes delegate the window's delegate; nullptr removes it.
void setWindowDelegate(QWidget *window, WindowDelegate *delegate);

// The few window operations the feature code uses. Each accepts a null window and does nothing.
// Shows the window (a minimised one too) above the others and makes it the active one, also when
// it is open already.
void makeKeyAndOrderFront(QWidget *window);
void orderOut(QWidget *window);
// Shows the window in front of the others without making it the active one.
void orderFront(QWidget *window);
void center(QWidget *window);
bool isVisible(const QWidget *window);

// Shows a window as a sheet on another: a modal child of that window, placed over its top edge,
// that blocks it until the sheet is hidden (orderOut). With no parent it is shown as it is.
void beginSheet(QWidget *sheet, QWidget *parent);
// The window a sheet was last begun on; null for a window that is not a sheet.
QWidget *sheetParent(const QWidget *sheet);

// The application's modal loop for one window (runModalForWindow:): shows the window application-
// modal and returns the code given to stopModalWithCode once something stops the loop; stopModal
// gives 0. A stop while no modal loop runs does nothing. Main thread only.
int runModalForWindow(QWidget *window);
void stopModal();
void stopModalWithCode(int code);
bool isRunningModal();

} // namespace platform
