#pragma once

class QWidget;

namespace platform {

enum class CursorKind { Arrow, PointingHand };

// Sets the cursor shown while the pointer is over the widget. The desktop shows a widget's cursor
// only over that widget, which is where the controls that set one want it. The kind set last is
// kept, so that tests can read it.
void setCursor(CursorKind kind, QWidget *over);
CursorKind currentCursor();

} // namespace platform
