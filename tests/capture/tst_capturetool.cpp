#include "capture/capturetool.h"

#include <QTest>

using namespace capture;

namespace {

constexpr QSize Screen(1280, 1024);

QPoint pointOf(const QString &text)
{
    const QStringList xy = text.split(QLatin1Char(','));
    return {xy.value(0).toInt(), xy.value(1).toInt()};
}

QString edgesText(const Edges &e)
{
    return QStringLiteral("%1,%2,%3,%4").arg(e.left).arg(e.top).arg(e.right).arg(e.bottom);
}

// Runs a script of events separated by ";": "move x,y", "down x,y", "up x,y" (left button),
// "right" (right button released), "dbl x,y", "key NAME" (Escape, Shift+Escape, Left, Right, Up, Down,
// Delete, Return) with the pointer where the last move left it, "close" (a close request).
void play(CaptureTool &tool, const QString &script, bool *closeAllowed = nullptr)
{
    static const QHash<QString, int> keys{
        {QStringLiteral("Escape"), Qt::Key_Escape}, {QStringLiteral("Left"), Qt::Key_Left},
        {QStringLiteral("Right"), Qt::Key_Right},   {QStringLiteral("Up"), Qt::Key_Up},
        {QStringLiteral("Down"), Qt::Key_Down},     {QStringLiteral("Delete"), Qt::Key_Delete},
        {QStringLiteral("Return"), Qt::Key_Return}};
    QPoint pointer;
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = step.simplified().split(QLatin1Char(' '));
        const QString verb = words.value(0);
        const QPoint at = pointOf(words.value(1));
        if (verb == QLatin1String("move")) {
            pointer = at;
            tool.pointerMoved(at, false);
        } else if (verb == QLatin1String("down")) {
            tool.leftPressed(at);
        } else if (verb == QLatin1String("up")) {
            tool.leftReleased(at);
        } else if (verb == QLatin1String("right")) {
            tool.rightReleased();
        } else if (verb == QLatin1String("dbl")) {
            tool.doubleClicked(at);
        } else if (verb == QLatin1String("key")) {
            QString name = words.value(1);
            Qt::KeyboardModifiers modifiers;
            if (name.startsWith(QLatin1String("Shift+"))) {
                modifiers = Qt::ShiftModifier;
                name = name.mid(6);
            }
            QVERIFY2(keys.contains(name), qPrintable(name));
            tool.keyPressed(keys.value(name), modifiers, pointer);
        } else if (verb == QLatin1String("close")) {
            const bool allowed = tool.closeRequested();
            if (closeAllowed)
                *closeAllowed = allowed;
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

// A square (100,100)-(160,160) dragged out and fixed, as the start of a script.
#define FIXED "move 100,100; down 100,100; move 130,110; move 160,130; up 160,130;"

} // namespace

// The capture tool's state machine driven by scripts of pointer and key events, without a window.
class TestCaptureTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scripts_data();
    void scripts();
    void pointerFollowsTheHitTest_data();
    void pointerFollowsTheHitTest();
    void handleRectangles_data();
    void handleRectangles();
    void coordinatesBox_data();
    void coordinatesBox();
    void infoBox();
    void closeRequest();
    void redrawsOnlyWhenTheSquareChanges();
};

void TestCaptureTool::scripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("selection"); // left,top,right,bottom as stored afterwards
    QTest::addColumn<int>("stage");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QRect>("accepted"); // null when nothing was accepted

    const int choosing = int(Stage::Choosing);
    const int drawing = int(Stage::Drawing);
    const int selected = int(Stage::Selected);
    const QRect none;
    // clang-format off
    QTest::newRow("drag right and a little down makes a square") << FIXED << "100,100,160,160" << selected << false << none;
    QTest::newRow("square while the button is held") << "move 100,100; down 100,100; move 160,130" << "100,100,160,160" << drawing << false << none;
    QTest::newRow("drag left and down, normalised at release") << "move 100,100; down 100,100; move 40,300; up 40,300" << "40,40,100,100" << selected << false << none;
    QTest::newRow("click without moving chooses nothing") << "move 100,100; down 100,100; up 100,100" << "-1,-1,-1,-1" << choosing << false << none;
    QTest::newRow("then a drag still works") << "move 100,100; down 100,100; up 100,100; down 50,50; move 70,90; up 70,90" << "50,50,70,70" << selected << false << none;
    QTest::newRow("release without a press in the window") << "move 100,100; up 150,150" << "-5,-5,-5,-5" << choosing << false << none;
    QTest::newRow("press outside a fixed square does nothing") << FIXED "move 300,300; down 300,300; move 350,320; up 350,320" << "100,100,160,160" << selected << false << none;
    QTest::newRow("right click clears the square") << FIXED "right" << "-1,-1,-1,-1" << choosing << false << none;
    QTest::newRow("second right click quits") << FIXED "right; right" << "-1,-1,-1,-1" << choosing << true << none;
    QTest::newRow("right click with nothing chosen quits") << "move 10,10; right" << "-1,-1,-1,-1" << choosing << true << none;
    QTest::newRow("right click during the first drag") << "move 100,100; down 100,100; move 150,120; right; move 170,170; up 170,170" << "-1,-1,-1,-1" << choosing << false << none;
    QTest::newRow("top-left handle to x = 130") << FIXED "move 100,100; down 100,100; move 130,100; up 130,100" << "100,100,130,130" << selected << false << none;
    QTest::newRow("bottom-right handle follows x only") << FIXED "move 160,160; down 160,160; move 200,120; up 200,120" << "100,100,200,200" << selected << false << none;
    QTest::newRow("bottom-right handle left of the left edge") << FIXED "move 160,160; down 160,160; move 60,160; up 60,160" << "60,60,100,100" << selected << false << none;
    QTest::newRow("inside drag moves the square") << FIXED "move 130,130; down 130,130; move 150,140; up 150,140" << "120,110,180,170" << selected << false << none;
    QTest::newRow("three right arrows") << FIXED "key Right; key Right; key Right" << "103,100,163,160" << selected << false << none;
    QTest::newRow("up and left arrows") << FIXED "key Up; key Left; key Left" << "98,99,158,159" << selected << false << none;
    QTest::newRow("arrows with nothing chosen") << "move 10,10; key Right; key Down" << "-5,-5,-5,-5" << choosing << false << none;
    QTest::newRow("Escape while choosing quits") << "move 10,10; key Escape" << "-5,-5,-5,-5" << choosing << true << none;
    QTest::newRow("Shift+Escape is not Escape") << "move 10,10; key Shift+Escape" << "-5,-5,-5,-5" << choosing << false << none;
    QTest::newRow("Escape while drawing cancels the drag") << "move 100,100; down 100,100; move 150,120; key Escape" << "-1,-1,-1,-1" << choosing << false << none;
    QTest::newRow("... and the release after it") << "move 100,100; down 100,100; move 150,120; key Escape; up 150,120" << "-1,-1,-1,-1" << choosing << false << none;
    QTest::newRow("Escape with a square fixed clears it") << FIXED "key Escape" << "-1,-1,-1,-1" << choosing << false << none;
    QTest::newRow("Escape while adjusting") << FIXED "move 130,130; down 130,130; move 140,150; key Escape; up 140,150" << "-1,-1,-1,-1" << choosing << false << none;
    QTest::newRow("Delete clears a fixed square") << FIXED "key Delete" << "-1,-1,-1,-1" << choosing << false << none;
    QTest::newRow("Delete with nothing chosen does nothing") << "move 10,10; key Delete" << "-5,-5,-5,-5" << choosing << false << none;
    QTest::newRow("double click outside does nothing") << FIXED "move 300,300; dbl 300,300" << "100,100,160,160" << selected << false << none;
    QTest::newRow("double click with nothing chosen") << "move 100,100; down 100,100; up 100,100; dbl 100,100; up 100,100" << "-1,-1,-1,-1" << choosing << false << none;
    QTest::newRow("double click inside accepts") << FIXED "move 130,130; down 130,130; up 130,130; dbl 130,130" << "-1,-1,-1,-1" << choosing << true << QRect(100, 100, 61, 61);
    QTest::newRow("double click on the frame accepts") << FIXED "move 160,100; dbl 160,100" << "-1,-1,-1,-1" << choosing << true << QRect(100, 100, 61, 61);
    QTest::newRow("Enter anywhere accepts") << FIXED "move 900,700; key Return" << "-1,-1,-1,-1" << choosing << true << QRect(100, 100, 61, 61);
    QTest::newRow("Enter with nothing chosen") << "move 900,700; key Return" << "-5,-5,-5,-5" << choosing << false << none;
    QTest::newRow("accepted square clipped at the screen's corner") << "move 1250,1000; down 1250,1000; move 1300,1010; up 1300,1010; key Return" << "-1,-1,-1,-1" << choosing << true << QRect(1250, 1000, 30, 24);
    QTest::newRow("accepted square clipped at the top left") << FIXED "move 130,130; down 130,130; move 0,0; up 0,0; move 10,10; dbl 10,10" << "-1,-1,-1,-1" << choosing << true << QRect(0, 0, 31, 31);
    // clang-format on
}

void TestCaptureTool::scripts()
{
    QFETCH(QString, script);
    QFETCH(QString, selection);
    QFETCH(int, stage);
    QFETCH(bool, finished);
    QFETCH(QRect, accepted);
    CaptureTool tool(Screen);
    play(tool, script);
    QCOMPARE(edgesText(tool.selection()), selection);
    QCOMPARE(int(tool.stage()), stage);
    QCOMPARE(tool.selected(), stage == int(Stage::Selected));
    QCOMPARE(tool.finished(), finished);
    QCOMPARE(tool.accepted(), !accepted.isNull());
    QCOMPARE(tool.acceptedArea(), accepted);
}

void TestCaptureTool::pointerFollowsTheHitTest_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("pointer");
    const auto row = [](const char *name, QPoint at, Part part, Pointer pointer) {
        QTest::newRow(name) << at << int(part) << int(pointer);
    };
    // Around the square (100,100)-(160,160); its handles lie 2 pixels each side of the corners and
    // edge midpoints.
    row("bottom-right corner", {160, 160}, Part::BottomRight, Pointer::DiagonalNwSe);
    row("bottom-right handle's edge", {162, 158}, Part::BottomRight, Pointer::DiagonalNwSe);
    row("top-left corner", {100, 100}, Part::TopLeft, Pointer::DiagonalNwSe);
    row("top-left handle outside the square", {98, 98}, Part::TopLeft, Pointer::DiagonalNwSe);
    row("top-middle handle", {131, 99}, Part::Top, Pointer::Vertical);
    row("top edge line", {115, 100}, Part::Top, Pointer::Vertical);
    row("top-right handle", {159, 101}, Part::TopRight, Pointer::DiagonalNeSw);
    row("left edge line", {100, 117}, Part::Left, Pointer::Horizontal);
    row("right-middle handle", {162, 130}, Part::Right, Pointer::Horizontal);
    row("right edge line", {160, 145}, Part::Right, Pointer::Horizontal);
    row("bottom-left handle", {99, 161}, Part::BottomLeft, Pointer::DiagonalNeSw);
    row("bottom edge line", {145, 160}, Part::Bottom, Pointer::Vertical);
    row("inside", {130, 140}, Part::Inside, Pointer::Move);
    row("just outside", {161, 140}, Part::None, Pointer::Arrow);
    row("far away", {600, 600}, Part::None, Pointer::Arrow);
}

void TestCaptureTool::pointerFollowsTheHitTest()
{
    QFETCH(QPoint, at);
    QFETCH(int, part);
    QFETCH(int, pointer);
    CaptureTool tool(Screen);
    play(tool, QStringLiteral(FIXED));
    tool.pointerMoved(at, false);
    QCOMPARE(int(tool.pointer()), pointer);
    QVERIFY(!tool.partLocked());
    // A press there starts adjusting that part, or does nothing off the square.
    tool.leftPressed(at);
    QCOMPARE(tool.dragging(), part != int(Part::None));
    QCOMPARE(int(tool.dragPart()), part == int(Part::None) ? 0 : part);
    QCOMPARE(tool.partLocked(), part != int(Part::None));
}

void TestCaptureTool::handleRectangles_data()
{
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<int>("handle");
    QTest::addColumn<QRect>("covers");
    QTest::newRow("top-middle, centre with a half")
        << QRect(QPoint(100, 100), QPoint(161, 161)) << 2 << QRect(QPoint(128, 98), QPoint(132, 102));
    QTest::newRow("left-middle, centre with a half")
        << QRect(QPoint(100, 100), QPoint(161, 161)) << 4 << QRect(QPoint(98, 128), QPoint(102, 132));
    QTest::newRow("bottom-right") << QRect(QPoint(100, 100), QPoint(161, 161)) << 8
                                  << QRect(QPoint(159, 159), QPoint(163, 163));
    QTest::newRow("bottom-middle, whole centre")
        << QRect(QPoint(100, 100), QPoint(160, 160)) << 7 << QRect(QPoint(128, 158), QPoint(132, 162));
    QTest::newRow("from an unnormalised square")
        << QRect(QPoint(160, 160), QPoint(100, 100)) << 1 << QRect(QPoint(98, 98), QPoint(102, 102));
}

void TestCaptureTool::handleRectangles()
{
    QFETCH(QRect, selection);
    QFETCH(int, handle);
    QFETCH(QRect, covers);
    // QRect(QPoint, QPoint) keeps the corners as given, unnormalised too.
    const Edges e{selection.left(), selection.top(), selection.right(), selection.bottom()};
    const QRect h = handles(e).at(handle - 1);
    QCOMPARE(h, covers);
    QCOMPARE(h.size(), QSize(5, 5));
}

void TestCaptureTool::coordinatesBox_data()
{
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QStringList>("lines");
    const auto lines = [](const char *corner, const char *size, const char *pointer) {
        return QStringList{QStringLiteral("顶点位置"), QString::fromUtf8(corner),  QStringLiteral("矩形大小"),
                           QString::fromUtf8(size),    QStringLiteral("光标坐标"), QString::fromUtf8(pointer)};
    };
    QTest::newRow("below and right of the pointer near the top")
        << QRect(QPoint(100, 20), QPoint(160, 80)) << QPoint(160, 50) << QPoint(168, 58)
        << lines("(100,20)", "(61,61)", "(160,50)");
    QTest::newRow("above the pointer from y = 84") << QRect(QPoint(100, 20), QPoint(160, 80)) << QPoint(160, 84)
                                                   << QPoint(168, 4) << lines("(100,20)", "(61,61)", "(160,84)");
    QTest::newRow("left of the pointer near the right edge")
        << QRect(QPoint(1200, 300), QPoint(1250, 350)) << QPoint(1250, 330) << QPoint(1186, 250)
        << lines("(1200,300)", "(51,51)", "(1250,330");
    QTest::newRow("normalised corner; 1000 wide loses its parenthesis")
        << QRect(QPoint(1100, 1010), QPoint(100, 10)) << QPoint(100, 10) << QPoint(108, 18)
        << lines("(100,10)", "(1001,1001", "(100,10)");
    QTest::newRow("999 wide keeps it") << QRect(QPoint(0, 0), QPoint(998, 998)) << QPoint(998, 998) << QPoint(1006, 918)
                                       << lines("(0,0)", "(999,999)", "(998,998)");
}

void TestCaptureTool::coordinatesBox()
{
    QFETCH(QRect, selection);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, origin);
    QFETCH(QStringList, lines);
    const Edges e{selection.left(), selection.top(), selection.right(), selection.bottom()};
    QCOMPARE(coordinatesOrigin(pointer, Screen.width()), origin);
    QCOMPARE(coordinatesLines(e, pointer), lines);
    QCOMPARE(coordinatesFrame(origin), QRect(origin - QPoint(3, 3), QSize(59, 79)));
}

void TestCaptureTool::infoBox()
{
    QCOMPARE(pixelLine(QColor(0, 153, 255)), QStringLiteral("·当前像素RGB(  0,153,255)"));
    QCOMPARE(pixelLine(QColor(7, 42, 100)), QStringLiteral("·当前像素RGB(  7, 42,100)"));
    const QList<InfoLine> selected = infoLines(Stage::Selected, QColor(1, 2, 3));
    QCOMPARE(selected.size(), 4);
    QCOMPARE(selected.at(0).text, pixelLine(QColor(1, 2, 3)));
    // Rectangles from x 5 to box width - 5, one 12-pixel line or two, 10 pixels apart.
    const QList<QRect> rects{QRect(5, 30, 162, 12), QRect(5, 52, 162, 24), QRect(5, 86, 162, 24),
                             QRect(5, 120, 162, 12)};
    for (int i = 0; i < rects.size(); ++i)
        QCOMPARE(selected.at(i).rect, rects.at(i));
    QCOMPARE(selected.at(3).text, QStringLiteral("·点击鼠标右键重新选择"));
    const QList<InfoLine> drawing = infoLines(Stage::Drawing, Qt::black);
    QCOMPARE(drawing.at(1).text, QStringLiteral("·松开鼠标左键确定截取范围"));
    QCOMPARE(drawing.at(2).rect, QRect(5, 74, 162, 12));
    const QList<InfoLine> choosing = infoLines(Stage::Choosing, Qt::black);
    QCOMPARE(choosing.at(1).rect, QRect(5, 52, 162, 24));
    QCOMPARE(choosing.at(2).text, QStringLiteral("·按'ESC'键或鼠标右键退出"));
    QCOMPARE(choosing.at(2).rect, QRect(5, 86, 162, 12));

    // The box moves to the side of the screen away from the pointer.
    QCOMPARE(infoBoxLeftAside(50, 1280), 1280 - 180);
    QCOMPARE(infoBoxLeftAside(700, 1280), 8);
    CaptureTool tool(Screen);
    tool.pointerMoved(QPoint(20, 20), true);
    QVERIFY(tool.takeRequests() & CaptureTool::MoveInfoBoxAside);
    tool.pointerMoved(QPoint(400, 20), false);
    QVERIFY(!(tool.takeRequests() & CaptureTool::MoveInfoBoxAside));
}

void TestCaptureTool::closeRequest()
{
    CaptureTool tool(Screen);
    play(tool, QStringLiteral(FIXED));
    // With a square fixed the window stays and the square goes.
    QVERIFY(!tool.closeRequested());
    QCOMPARE(tool.stage(), Stage::Choosing);
    QVERIFY(!tool.finished());
    QVERIFY(tool.closeRequested());
    QVERIFY(tool.finished());
    QVERIFY(!tool.accepted());
    // An ended tool takes no more events.
    tool.leftPressed(QPoint(5, 5));
    QVERIFY(!tool.dragging());
}

void TestCaptureTool::redrawsOnlyWhenTheSquareChanges()
{
    CaptureTool tool(Screen);
    tool.pointerMoved(QPoint(300, 300), false);
    QCOMPARE(tool.takeRequests(), 0U);
    play(tool, QStringLiteral(FIXED));
    QVERIFY(tool.takeRequests() & CaptureTool::RedrawScreen);
    // Hovering over a fixed square only changes the pointer.
    tool.pointerMoved(QPoint(130, 130), false);
    QCOMPARE(tool.takeRequests(), 0U);
    QCOMPARE(tool.pointer(), Pointer::Move);
    tool.keyPressed(Qt::Key_Down, {}, QPoint(130, 130));
    QVERIFY(tool.takeRequests() & CaptureTool::RedrawScreen);
    QCOMPARE(tool.handleRects().at(0), QRect(98, 99, 5, 5));
}

QTEST_GUILESS_MAIN(TestCaptureTool)
#include "tst_capturetool.moc"
