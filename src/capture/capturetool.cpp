#include "capture/capturetool.h"

#include <algorithm>
#include <utility>

using namespace capture;

CaptureTool::CaptureTool(QSize screen) : m_screen(screen)
{
    m_handles = handles(m_selection);
}

Stage CaptureTool::stage() const
{
    if (m_selected)
        return Stage::Selected;
    return m_dragging ? Stage::Drawing : Stage::Choosing;
}

unsigned CaptureTool::takeRequests()
{
    return std::exchange(m_requests, 0U);
}

void CaptureTool::redraw()
{
    // The handles the hit test uses are those of the picture the user sees.
    m_handles = handles(m_selection);
    m_requests |= RedrawScreen;
}

void CaptureTool::leftPressed(QPoint p)
{
    if (m_finished)
        return;
    m_leftHeld = true;
    if (!m_selected && !m_dragging) {
        m_selection.left = p.x();
        m_selection.top = p.y();
    } else if (m_pointer == Pointer::Arrow) {
        // Outside the square and its handles: nothing to adjust.
        m_dragging = false;
        return;
    }
    m_dragging = true;
    m_dragOrigin = QPoint(m_selection.left, m_selection.top);
    m_pressPoint = p;
    pointerMoved(p, false);
}

void CaptureTool::pointerMoved(QPoint p, bool overInfoBox)
{
    if (m_finished)
        return;
    if (m_selected) {
        if (!m_partLocked)
            runHitTest(p);
        if (m_partLocked && m_dragging) {
            if (m_dragPart == Part::Inside) {
                const int width = m_selection.right - m_selection.left;
                const int height = m_selection.bottom - m_selection.top;
                m_selection.left = m_dragOrigin.x() + p.x() - m_pressPoint.x();
                m_selection.top = m_dragOrigin.y() + p.y() - m_pressPoint.y();
                m_selection.right = m_selection.left + width;
                m_selection.bottom = m_selection.top + height;
            } else {
                // Every handle resizes the square the same way, its top-left corner fixed.
                m_selection.right = p.x();
                m_selection.bottom = m_selection.top + (m_selection.right - m_selection.left);
            }
            redraw();
        }
    } else if (m_dragging) {
        m_selection.right = p.x();
        m_selection.bottom = m_selection.top + (p.x() - m_selection.left);
        redraw();
    }
    if (overInfoBox)
        m_requests |= MoveInfoBoxAside;
}

void CaptureTool::runHitTest(QPoint p)
{
    const Hit hit = hitTest(m_selection, m_handles, p);
    // Testing the inside normalises the stored square.
    if (hit.part == Part::Inside || hit.part == Part::None)
        m_selection = normalised(m_selection);
    if (!m_dragging) {
        m_pointer = hit.pointer;
        return;
    }
    m_dragPart = hit.part;
    if (hit.part != Part::None)
        m_partLocked = true;
}

void CaptureTool::leftReleased(QPoint p)
{
    if (m_finished || !m_leftHeld)
        return;
    m_leftHeld = false;
    m_dragging = false;
    m_partLocked = false;
    const bool wasSelected = m_selected;
    if (p.x() != m_selection.left || p.y() != m_selection.top) {
        m_selected = true;
        redraw();
    } else if (!wasSelected) {
        // A click without a drag chooses nothing; the one-pixel square it began is not left on view.
        m_selection = Edges{-1, -1, -1, -1};
        redraw();
    }
    if (m_cancelledDuringDrag) {
        m_selected = false;
        m_accepted = false;
        m_cancelledDuringDrag = false;
    }
    m_selection = normalised(m_selection);
    pointerMoved(p, false);
}

void CaptureTool::clearSelection()
{
    m_dragging = false;
    m_partLocked = false;
    m_dragPart = Part::None;
    m_selection = Edges{-1, -1, -1, -1};
    redraw();
    m_pointer = Pointer::Arrow;
}

void CaptureTool::rightReleased()
{
    if (m_finished)
        return;
    if (m_dragging)
        m_cancelledDuringDrag = true;
    const bool keepOpen = m_selected || m_dragging;
    clearSelection();
    m_selected = false;
    if (!keepOpen)
        m_finished = true;
}

void CaptureTool::doubleClicked(QPoint p)
{
    if (m_finished || !m_selected || !contains(m_selection, p))
        return;
    m_selection = normalised(m_selection);
    accept();
}

void CaptureTool::accept()
{
    const int left = std::max(m_selection.left, 0);
    const int top = std::max(m_selection.top, 0);
    const int right = std::min(m_selection.right, m_screen.width() - 1);
    const int bottom = std::min(m_selection.bottom, m_screen.height() - 1);
    // A square moved wholly off the screen by the arrow keys has nothing to give.
    if (right < left || bottom < top)
        return;
    m_accepted = true;
    m_acceptedArea = QRect(QPoint(left, top), QPoint(right, bottom));
    clearSelection();
    m_selected = false;
    m_finished = true;
}

bool CaptureTool::keyPressed(int key, Qt::KeyboardModifiers modifiers, QPoint pointer)
{
    if (m_finished)
        return false;
    if (key == Qt::Key_Escape) {
        if (modifiers != Qt::NoModifier)
            return false;
        if (m_selected || m_dragging)
            rightReleased();
        else
            m_finished = true;
        return true;
    }
    if (!m_selected)
        return false;
    QPoint step;
    switch (key) {
    case Qt::Key_Left:
        step = QPoint(-1, 0);
        break;
    case Qt::Key_Right:
        step = QPoint(1, 0);
        break;
    case Qt::Key_Up:
        step = QPoint(0, -1);
        break;
    case Qt::Key_Down:
        step = QPoint(0, 1);
        break;
    case Qt::Key_Delete:
        rightReleased();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        doubleClicked(QPoint(m_selection.left, m_selection.top));
        return true;
    default:
        return false;
    }
    m_selection.left += step.x();
    m_selection.right += step.x();
    m_selection.top += step.y();
    m_selection.bottom += step.y();
    redraw();
    if (!m_partLocked)
        runHitTest(pointer);
    return true;
}

bool CaptureTool::closeRequested()
{
    if (m_finished)
        return true;
    if (m_selected) {
        rightReleased();
        return false;
    }
    m_finished = true;
    return true;
}
