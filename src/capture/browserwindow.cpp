#include "capture/browserwindow.h"

#include <QtMath>

#include <array>

namespace browserwindow {

namespace {

struct BrowserClass
{
    const char *windowClass;
    Family family;
};

// WM_CLASS class names as the browsers set them (the class, not the instance name).
constexpr std::array<BrowserClass, 16> Browsers{{
    {"Chromium", Family::Chromium},
    {"Chromium-browser", Family::Chromium},
    {"Google-chrome", Family::Chromium},
    {"Google-chrome-beta", Family::Chromium},
    {"Google-chrome-unstable", Family::Chromium},
    {"Brave-browser", Family::Chromium},
    {"Vivaldi-stable", Family::Chromium},
    {"Microsoft-edge", Family::Chromium},
    {"Opera", Family::Chromium},
    {"Yandex-browser", Family::Chromium},
    {"firefox", Family::Firefox},
    {"firefox-esr", Family::Firefox},
    {"Firefox", Family::Firefox},
    {"Firefox-esr", Family::Firefox},
    {"Navigator", Family::Firefox},
    {"LibreWolf", Family::Firefox},
}};

// Window-title endings the browsers append to the page title. Chromium-family browsers join with a
// hyphen, Firefox with an em dash (older releases with a hyphen).
constexpr std::array<const char *, 12> Suffixes{{
    " - Chromium",
    " - Google Chrome",
    " - Brave",
    " - Vivaldi",
    " - Microsoft Edge",
    " - Opera",
    " — Mozilla Firefox",
    " - Mozilla Firefox",
    " — Firefox ESR",
    " - Firefox ESR",
    " — Mozilla Firefox Private Browsing",
    " — LibreWolf",
}};

} // namespace

QList<QPoint> probePoints(QSize screen)
{
    const int sx = qRound(screen.width() / 6.0);
    const int sy = qRound(screen.height() / 6.0);
    QList<QPoint> points;
    points.reserve(30);
    for (int c = 1; c <= 5; ++c) {
        for (int r = 1; r <= 6; ++r)
            points.append(QPoint(c * sx, (r - 1) * sy));
    }
    return points;
}

Family familyOfClass(const QString &windowClass)
{
    for (const BrowserClass &b : Browsers) {
        if (windowClass == QLatin1String(b.windowClass))
            return b.family;
    }
    return Family::None;
}

QString pageTitle(const QString &windowTitle)
{
    for (const char *suffix : Suffixes) {
        const QString s = QString::fromUtf8(suffix);
        if (windowTitle.endsWith(s))
            return windowTitle.left(windowTitle.size() - s.size());
    }
    return windowTitle;
}

ScreenWindow findBrowserWindow(const QList<QPoint> &points, const std::function<ScreenWindow(QPoint)> &windowAt)
{
    for (const QPoint &p : points) {
        ScreenWindow w = windowAt(p);
        if (familyOfClass(w.windowClass) != Family::None)
            return w;
    }
    return {};
}

} // namespace browserwindow
