#pragma once

#include "platform/screenwindow.h"

#include <QPoint>

// The X11 side of finding a browser window. Kept apart so that nothing else includes Xlib.
namespace x11windows {

// The application window shown top-most at a point of the root window: the mapped top-level
// window there, or inside a window manager's frame the first window down that carries WM_CLASS.
// A null window without an X11 display (another Qt platform) or when nothing carries WM_CLASS.
ScreenWindow windowAt(const QPoint &pos);

} // namespace x11windows
