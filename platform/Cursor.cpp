#include "platform/Cursor.h"

#include <QWidget>

#include <atomic>

namespace platform {

namespace {
std::atomic<CursorKind> s_current { CursorKind::Arrow };
}

void setCursor(CursorKind kind, QWidget *over)
{
    s_current = kind;
    if (over)
        over->setCursor(
            kind == CursorKind::PointingHand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

CursorKind currentCursor()
{
    return s_current;
}

} // namespace platform
