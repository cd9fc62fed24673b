#pragma once

#include "platform/screenpicture.h"

// The X11 pointer's current picture through the XFixes extension. Kept apart so that nothing else
// includes Xlib.
namespace x11pointer {

// The pointer's picture (ARGB) and hot spot; a null picture without an X11 display with XFixes.
PointerPicture current();

} // namespace x11pointer
