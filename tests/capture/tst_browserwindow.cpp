#include "capture/browserwindow.h"

#include <QRect>
#include <QTest>

using namespace browserwindow;

namespace {

struct PlacedWindow
{
    QRect area;
    ScreenWindow window;
};

// A recorded screen: windows top-most first; a point shows the first whose area holds it.
std::function<ScreenWindow(QPoint)> screenOf(const QList<PlacedWindow> &windows, QList<QPoint> *asked = nullptr)
{
    return [windows, asked](QPoint p) {
        if (asked)
            asked->append(p);
        for (const PlacedWindow &w : windows) {
            if (w.area.contains(p))
                return w.window;
        }
        return ScreenWindow{};
    };
}

const ScreenWindow Chromium{QStringLiteral("Chromium"), QStringLiteral("Docs - Chromium"), 100};
const ScreenWindow Firefox{QStringLiteral("firefox"), QStringLiteral("News — Mozilla Firefox"), 200};
const ScreenWindow Terminal{QStringLiteral("XTerm"), QStringLiteral("bash"), 300};
const ScreenWindow Sidebar{QStringLiteral("yendra"), QStringLiteral("yendra"), 400};

} // namespace

Q_DECLARE_METATYPE(QList<PlacedWindow>)

class TestBrowserWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void probePointsOn1280x1024();
    void probePointsRound();
    void classTable_data();
    void classTable();
    void pageTitle_data();
    void pageTitle();
    void firstBrowserInProbingOrder_data();
    void firstBrowserInProbingOrder();
};

void TestBrowserWindow::probePointsOn1280x1024()
{
    const QList<QPoint> points = probePoints(QSize(1280, 1024));
    QCOMPARE(points.size(), 30);
    const QList<int> xs{213, 426, 639, 852, 1065};
    const QList<int> ys{0, 171, 342, 513, 684, 855};
    // Columns left to right, each from the top edge down.
    for (int c = 0; c < 5; ++c) {
        for (int r = 0; r < 6; ++r)
            QCOMPARE(points.at(c * 6 + r), QPoint(xs.at(c), ys.at(r)));
    }
}

void TestBrowserWindow::probePointsRound()
{
    // 1366 / 6 = 227.67 and 768 / 6 = 128: rounded, not truncated.
    const QList<QPoint> points = probePoints(QSize(1366, 768));
    QCOMPARE(points.at(0), QPoint(228, 0));
    QCOMPARE(points.at(1), QPoint(228, 128));
    QCOMPARE(points.last(), QPoint(1140, 640));
}

void TestBrowserWindow::classTable_data()
{
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<int>("family");
    const int chromium = int(Family::Chromium), firefox = int(Family::Firefox), none = int(Family::None);
    QTest::newRow("Chromium") << "Chromium" << chromium;
    QTest::newRow("Google-chrome") << "Google-chrome" << chromium;
    QTest::newRow("Brave-browser") << "Brave-browser" << chromium;
    QTest::newRow("Vivaldi-stable") << "Vivaldi-stable" << chromium;
    QTest::newRow("firefox") << "firefox" << firefox;
    QTest::newRow("firefox-esr") << "firefox-esr" << firefox;
    QTest::newRow("Firefox") << "Firefox" << firefox;
    QTest::newRow("instance name is not the class") << "chromium" << none;
    QTest::newRow("terminal") << "XTerm" << none;
    QTest::newRow("our own sidebar") << "yendra" << none;
    QTest::newRow("nothing") << "" << none;
}

void TestBrowserWindow::classTable()
{
    QFETCH(QString, windowClass);
    QFETCH(int, family);
    QCOMPARE(int(familyOfClass(windowClass)), family);
}

void TestBrowserWindow::pageTitle_data()
{
    QTest::addColumn<QString>("windowTitle");
    QTest::addColumn<QString>("page");
    QTest::newRow("Chromium") << "Docs - Chromium"
                              << "Docs";
    QTest::newRow("Chrome") << "Docs - Google Chrome"
                            << "Docs";
    QTest::newRow("Firefox em dash") << QString::fromUtf8("新闻 — Mozilla Firefox") << QString::fromUtf8("新闻");
    QTest::newRow("Firefox hyphen") << "News - Mozilla Firefox"
                                    << "News";
    QTest::newRow("Firefox ESR") << QString::fromUtf8("News — Firefox ESR") << "News";
    QTest::newRow("Brave") << "A - B - Brave"
                           << "A - B";
    QTest::newRow("suffix only at the end") << "Chromium - Chromium notes"
                                            << "Chromium - Chromium notes";
    QTest::newRow("no suffix") << "Untitled"
                               << "Untitled";
    QTest::newRow("page titled like the browser") << " - Chromium"
                                                  << "";
}

void TestBrowserWindow::pageTitle()
{
    QFETCH(QString, windowTitle);
    QFETCH(QString, page);
    QCOMPARE(browserwindow::pageTitle(windowTitle), page);
}

void TestBrowserWindow::firstBrowserInProbingOrder_data()
{
    QTest::addColumn<QList<PlacedWindow>>("windows");
    QTest::addColumn<QString>("found"); // title of the window taken; empty for none
    QTest::addColumn<int>("probes");

    const QRect all(0, 0, 1280, 1024);
    QTest::newRow("no window") << QList<PlacedWindow>{} << "" << 30;
    QTest::newRow("only a terminal") << QList<PlacedWindow>{{all, Terminal}} << "" << 30;
    QTest::newRow("full-screen browser at the first point")
        << QList<PlacedWindow>{{all, Chromium}} << Chromium.title << 1;
    // Column 1 (x = 213) lies on the terminal; Firefox starts in column 2.
    QTest::newRow("left column covered") << QList<PlacedWindow>{{QRect(0, 0, 300, 1024), Terminal}, {all, Firefox}}
                                         << Firefox.title << 7;
    // Two browsers: Firefox lies on (213, 513), Chromium first on (426, 0); columns come first.
    QTest::newRow("two browsers, column order")
        << QList<PlacedWindow>{{QRect(100, 400, 200, 200), Firefox}, {QRect(400, 0, 880, 1024), Chromium}}
        << Firefox.title << 4;
    QTest::newRow("browser hidden behind the sidebar at every point it covers")
        << QList<PlacedWindow>{{QRect(510, 0, 260, 1024), Sidebar}, {QRect(600, 0, 100, 1024), Chromium}} << "" << 30;
    QTest::newRow("small window off the grid")
        << QList<PlacedWindow>{{QRect(1100, 900, 180, 124), Chromium}} << "" << 30;
}

void TestBrowserWindow::firstBrowserInProbingOrder()
{
    QFETCH(QList<PlacedWindow>, windows);
    QFETCH(QString, found);
    QFETCH(int, probes);
    QList<QPoint> asked;
    const ScreenWindow w = findBrowserWindow(probePoints(QSize(1280, 1024)), screenOf(windows, &asked));
    QCOMPARE(w.title, found);
    QCOMPARE(asked.size(), probes);
}

QTEST_GUILESS_MAIN(TestBrowserWindow)
#include "tst_browserwindow.moc"
