#pragma once

#include "capture/captureselection.h"

#include <QRect>
#include <QSize>

// The screen-region capture tool's behaviour, without a window: the square selection, its states
// (choosing, drawing, selected, adjusting), and what every pointer and key event does to them. The
// window forwards its events here in screen pixels and then reads what changed: the selection to
// draw, the pointer shape, whether the info box must move aside, and whether the tool has ended
// (with the accepted area, clipped to the screen, when a square was accepted).
class CaptureTool
{
public:
    explicit CaptureTool(QSize screen);

    // What an event asks of the window, collected until the window takes them.
    enum Request : unsigned
    {
        RedrawScreen = 1,
        MoveInfoBoxAside = 2,
    };

    void leftPressed(QPoint p);
    // overInfoBox: the pointer is over the info box rather than the screen picture.
    void pointerMoved(QPoint p, bool overInfoBox);
    void leftReleased(QPoint p);
    void rightReleased();
    void doubleClicked(QPoint p);
    // Escape, Delete, Enter/Return and the arrow keys (Qt key codes); pointer is where the pointer is
    // now. Returns whether the key meant something to the tool.
    bool keyPressed(int key, Qt::KeyboardModifiers modifiers, QPoint pointer);
    // A close request from the window system: refused (the square is cleared instead) while a square
    // is fixed; allowed otherwise, which ends the tool without a picture.
    bool closeRequested();

    unsigned takeRequests();

    capture::Edges selection() const { return m_selection; }
    bool selected() const { return m_selected; }
    bool dragging() const { return m_dragging; }
    bool partLocked() const { return m_partLocked; }
    capture::Part dragPart() const { return m_dragPart; }
    capture::Pointer pointer() const { return m_pointer; }
    // The handles as last drawn; the hit test uses these.
    const std::array<QRect, 8> &handleRects() const { return m_handles; }
    capture::Stage stage() const;
    // The frame and handles are drawn while a square is being dragged or is fixed.
    bool showsSelection() const { return m_selected || m_dragging; }

    bool finished() const { return m_finished; }
    bool accepted() const { return m_accepted; }
    // The accepted square clipped to the screen; null unless accepted().
    QRect acceptedArea() const { return m_acceptedArea; }

private:
    void redraw();
    void runHitTest(QPoint p);
    void clearSelection();
    void accept();

    QSize m_screen;
    capture::Edges m_selection;
    bool m_selected = false;
    bool m_dragging = false;
    bool m_partLocked = false;
    bool m_cancelledDuringDrag = false;
    // A left press reached this window; a release without one (a button held down before the tool
    // opened) is not a drag.
    bool m_leftHeld = false;
    capture::Part m_dragPart = capture::Part::None;
    capture::Pointer m_pointer = capture::Pointer::Arrow;
    QPoint m_dragOrigin;
    QPoint m_pressPoint;
    std::array<QRect, 8> m_handles;
    bool m_finished = false;
    bool m_accepted = false;
    QRect m_acceptedArea;
    unsigned m_requests = 0;
};
