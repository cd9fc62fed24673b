#include "platform/x11pointer.h"

#include <QGuiApplication>

#ifdef YENDRA_HAVE_XFIXES
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#endif

namespace x11pointer {

#ifdef YENDRA_HAVE_XFIXES

PointerPicture current()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *dpy = x11 ? x11->display() : nullptr;
    int eventBase = 0;
    int errorBase = 0;
    if (!dpy || !XFixesQueryExtension(dpy, &eventBase, &errorBase))
        return {};
    XFixesCursorImage *cursor = XFixesGetCursorImage(dpy);
    if (!cursor)
        return {};
    QImage picture(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
    // Each pixel comes in an unsigned long, whatever that type's width.
    for (int y = 0; y < cursor->height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < cursor->width; ++x)
            line[x] = QRgb(cursor->pixels[y * cursor->width + x] & 0xffffffffUL);
    }
    const QPoint hotSpot(cursor->xhot, cursor->yhot);
    XFree(cursor);
    return {picture.convertToFormat(QImage::Format_ARGB32), hotSpot};
}

#else

PointerPicture current()
{
    return {};
}

#endif

} // namespace x11pointer
