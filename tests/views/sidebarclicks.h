#pragma once

// Pointer moves and button releases over the bookmark list, delivered to the controls that take them
// (the bookmark area 书签区域, the hover pointer 指针标签, the insert label, the popup's surface) as
// the window system would after it found the control under the pointer.

#include "views/sidebarfixture.h"
#include "views/ui_pickuppopup.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace SidebarClicks {

inline QWidget *area(const SidebarFixture &f)
{
    return f.views()->bookmarkPanel()->area();
}

inline void move(QWidget *target, QPoint pos)
{
    QMouseEvent event(QEvent::MouseMove, pos, target->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

inline void release(QWidget *target, Qt::MouseButton button, QPoint pos = QPoint(5, 5))
{
    QMouseEvent event(QEvent::MouseButtonRelease, pos, target->mapToGlobal(pos), button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// The y inside the bookmark area that lies `offset` pixels below the top of row `row` (from 0, on the
// page shown), for the scroll position shown.
inline int yOfRow(const SidebarFixture &f, int row, int offset = 10)
{
    return (row - f.scrollBar()->value()) * f.state().RowHeight + offset;
}

// Points at row `row`, `offset` pixels below its top, at x (45 and more: the title; less: the icon).
inline void hoverRow(const SidebarFixture &f, int row, int offset = 10, int x = 100)
{
    move(area(f), QPoint(x, yOfRow(f, row, offset)));
}

// Points at a row and releases a button over the bookmark area there.
inline void clickRow(const SidebarFixture &f, int row, Qt::MouseButton button, bool onIcon = false)
{
    const int x = onIcon ? 10 : 100;
    hoverRow(f, row, 10, x);
    release(area(f), button, QPoint(x, yOfRow(f, row)));
}

// Left click on the popup, which puts the held entries down.
inline void clickPopup(const SidebarFixture &f)
{
    release(f.window->pickupPopup()->clickSurface(), Qt::LeftButton, QPoint(20, 10));
}

} // namespace SidebarClicks
