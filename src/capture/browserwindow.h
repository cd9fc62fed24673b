#pragma once

#include "platform/screenwindow.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>

// The rules that pick a browser's page from the windows on screen; the window system only answers
// "which window is shown at this point".
namespace browserwindow {

enum class Family
{
    None,
    Chromium,
    Firefox
};

// The 30 probe points: sx = width / 6 and sy = height / 6 rounded; columns x = c * sx for c = 1..5
// from left to right, each from top to bottom through y = (r - 1) * sy for r = 1..6.
QList<QPoint> probePoints(QSize screen);

// The browser family of a WM_CLASS class name (exact, letter case included); None for any other program.
Family familyOfClass(const QString &windowClass);

// The page title within a browser window's title: the browser's own suffix (" - Chromium",
// " — Mozilla Firefox", ...) removed. A title without a known suffix is returned as it is.
QString pageTitle(const QString &windowTitle);

// The first window shown at a probe point, in probing order, that belongs to a known browser; a null
// window when no point lies on one. windowAt answers with the top-most shown window at a point.
ScreenWindow findBrowserWindow(const QList<QPoint> &points, const std::function<ScreenWindow(QPoint)> &windowAt);

} // namespace browserwindow
