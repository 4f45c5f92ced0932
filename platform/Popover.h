#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include "platform/ViewController.h"

class QWidget;

namespace platform {

class Popover;

// What a popover tells its delegate, on the main thread.
class PopoverDelegate
{
public:
    virtual ~PopoverDelegate() = default;
    virtual void popoverWillShow(Popover *popover) { Q_UNUSED(popover); }
    virtual void popoverDidShow(Popover *popover) { Q_UNUSED(popover); }
    virtual void popoverWillClose(Popover *popover) { Q_UNUSED(popover); }
    virtual void popoverDidClose(Popover *popover) { Q_UNUSED(popover); }
    // A window the popover may be torn off into; none keeps it a popover.
    virtual QWidget *detachableWindowForPopover(Popover *popover)
    {
        Q_UNUSED(popover);
        return nullptr;
    }
};

// The edges of a rectangle as the Mac names them, y growing upwards: MaxY is the top edge.
enum class RectEdge { MinX, MinY, MaxX, MaxY };

// A popover: a small window beside a control that shows a controller's view. A transient one
// closes when the user clicks outside it (or presses Escape). While shown it holds the view; when
// it closes the view goes back where it was, so one view serves a window and a popover in turn.
// It never takes the view from a window that shows it: asked to show then, it brings that window
// forward instead and stays closed; and when the view's window is shown while the popover holds
// the view, the popover closes and the window has its view back.
class Popover : public QObject
{
    Q_OBJECT
public:
    enum Behavior { ApplicationDefined, Transient, Semitransient };

    Popover();
    ~Popover() override;

    void setContentViewController(ViewController *controller) { m_controller = controller; }
    ViewController *contentViewController() const { return m_controller; }
    void setAnimates(bool animates) { m_animates = animates; }
    bool animates() const { return m_animates; }
    void setBehavior(Behavior behavior) { m_behavior = behavior; }
    Behavior behavior() const { return m_behavior; }
    void setDelegate(PopoverDelegate *delegate) { m_delegate = delegate; }
    PopoverDelegate *delegate() const { return m_delegate; }

    // rect in the view's coordinates; a null view places it next to the pointer.
    void showRelativeToRect(const QRect &rect, QWidget *view, RectEdge preferredEdge);
    // rect in screen coordinates, such as a status item's place.
    void showRelativeToScreenRect(const QRect &rect, RectEdge preferredEdge);
    void close();
    bool isShown() const;

    QWidget *window() const; // the popover's own window while it exists

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Window;
    void didHide();

    QPointer<ViewController> m_controller;
    PopoverDelegate *m_delegate = nullptr;
    Behavior m_behavior = ApplicationDefined;
    bool m_animates = true;
    QPointer<Window> m_window;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_contentHome; // where the view was before the popover took it
    QPointer<QWidget> m_homeWindow; // the window of that place, watched while the popover shows
    int m_contentIndex = -1; // its place in that parent's layout
    bool m_closing = false;
};

// Where a popover of the given size goes beside an anchor rectangle (screen coordinates): on the
// preferred edge when it fits on the screen, else on the opposite edge, and kept on the screen.
QPoint popoverOrigin(
    const QRect &anchor, const QSize &size, RectEdge preferredEdge, const QRect &screen);

} // namespace platform
