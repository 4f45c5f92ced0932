#pragma once

class QWidget;

namespace platform {

// The few window operations the feature code uses. Each accepts a null window and does nothing.
void makeKeyAndOrderFront(QWidget *window);
void orderOut(QWidget *window);
void center(QWidget *window);
bool isVisible(const QWidget *window);

} // namespace platform
