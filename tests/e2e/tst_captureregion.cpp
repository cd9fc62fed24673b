#include "capturepattern.h"
#include "e2e/e2esupport.h"
#include "store/datafolder.h"
#include "store/entryrecord.h"
#include "support/testcollection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 1024;
constexpr int StartTimeoutMs = 20000;

// The sidebar hangs from the top edge with its left side 130 px left of the screen's middle. The add
// button 图形按钮5 lies on the toolbar; with no browser on screen it opens the bookmark editor empty.
// At this screen height the editor's inner box starts 242 px from the top, and its "截图" (117,70,
// 25 x 12 inside it) and the icon box (112,21, 34 x 34) lie below that.
constexpr QPoint SidebarOrigin(ScreenWidth / 2 - 130, 0);
constexpr QPoint AddButton(4 + 21, 100 + 5 + 11);
constexpr QPoint CaptureLabel(117 + 12, 242 + 70 + 6);
constexpr QPoint IconBoxMiddle(112 + 17, 242 + 21 + 17);

bool closeTo(QColor a, QColor b, int within)
{
    return qAbs(a.red() - b.red()) <= within && qAbs(a.green() - b.green()) <= within &&
           qAbs(a.blue() - b.blue()) <= within;
}

} // namespace

// The capture tool end to end: the real program on a real X server (Xvfb) over a window that shows a
// known pattern. "截图" in the bookmark editor hides the sidebar and freezes the screen; a square
// dragged with real pointer events (xdotool) and double-clicked lands on the X clipboard, read by
// another process, and in the editor's icon box.
class TestCaptureRegion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void dragAndDoubleClickTakesTheSquare();

private:
    // Runs the capture helper on the X server: its exit code, its trimmed standard output in *output.
    int helper(const QStringList &arguments, QByteArray *output = nullptr) const;
    void startProgram(TestCollection &collection);
    // Waits for the program's log to tell `text`, in a line after the one the last wait found.
    bool waitForLog(const QByteArray &text, int timeoutMs = 10000);
    QByteArray programLog() { return m_program.output(); }

    E2e::XServer m_xserver;
    E2e::Program m_pattern;
    E2e::Program m_program;
};

void TestCaptureRegion::initTestCase()
{
    if (const QStringList missing = E2e::missingTools({"Xvfb", "xdotool"}); !missing.isEmpty())
        QSKIP(qPrintable(missing.join(QLatin1Char(' ')) + QStringLiteral(" not installed")));
    QString error;
    QVERIFY2(m_xserver.start(QSize(ScreenWidth, ScreenHeight), &error), qPrintable(error));
}

void TestCaptureRegion::cleanupTestCase()
{
    m_xserver.stop();
}

void TestCaptureRegion::cleanup()
{
    m_program.stop();
    m_pattern.stop();
}

int TestCaptureRegion::helper(const QStringList &arguments, QByteArray *output) const
{
    const int code = m_xserver.run(QStringLiteral(YENDRA_CAPTURE_HELPER), arguments, output);
    if (output)
        *output = output->trimmed();
    return code;
}

void TestCaptureRegion::startProgram(TestCollection &collection)
{
    const QString program = E2e::installProgram(QStringLiteral(YENDRA_PROGRAM), collection.programFolder());
    QVERIFY(!program.isEmpty());
    QProcessEnvironment env = m_xserver.environment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("yendra.capture.info=true"));
    QVERIFY2(m_program.start(program, {}, env), programLog().constData());
    const QString wal = collection.folder().collectionPath() + QStringLiteral("-wal");
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(wal), programLog().constData(), StartTimeoutMs);
}

bool TestCaptureRegion::waitForLog(const QByteArray &text, int timeoutMs)
{
    return !m_program.waitForLine(text, timeoutMs).isEmpty();
}

void TestCaptureRegion::dragAndDoubleClickTakesTheSquare()
{
    QVERIFY2(m_pattern.start(QStringLiteral(YENDRA_CAPTURE_HELPER), {QStringLiteral("show")}, m_xserver.environment()),
             m_pattern.output().constData());
    QVERIFY2(!m_pattern.waitForLine("shown", StartTimeoutMs).isEmpty(), m_pattern.output().constData());

    TestCollection collection;
    QVERIFY2(collection.isValid(), qPrintable(collection.errorString()));
    collection.addBookmark(FixedRecords::Root, "Yendra", "http://yendra.example/");
    collection.close();
    startProgram(collection);
    if (QTest::currentTestFailed())
        return;

    // The start cover lies over the toolbar for a moment after the load: the click is repeated until
    // the probe that opens the editor runs.
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        const QPoint add = SidebarOrigin + AddButton;
        QVERIFY(m_xserver.xdotoolSucceeds({QStringLiteral("mousemove"), QString::number(add.x()),
                                           QString::number(add.y()), QStringLiteral("click"), QStringLiteral("1")}));
        opened = waitForLog("page probe: ", 2500);
    }
    QVERIFY2(opened, programLog().constData());
    const QPoint label = SidebarOrigin + CaptureLabel;
    QVERIFY(m_xserver.xdotoolSucceeds({QStringLiteral("mousemove"), QString::number(label.x()),
                                       QString::number(label.y()), QStringLiteral("click"), QStringLiteral("1")}));
    QVERIFY2(waitForLog("capture tool: shown 1280x1024"), programLog().constData());
    QTemporaryDir dir;

    // The frozen pattern fills the screen; the info box has come down to its place at the top left.
    const QString shown = dir.filePath(QStringLiteral("tool-shown.png"));
    const bool infoBoxIn = QTest::qWaitFor(
        [&] {
            return helper({QStringLiteral("grab"), shown}) == 0 &&
                   QImage(shown).pixelColor(10 + 80, 10 + 15) == QColor(0, 153, 255) &&
                   QImage(shown).pixelColor(10 + 80, 10) == QColor(254, 255, 255);
        },
        5000);
    E2e::keepScreenshot(shown, QStringLiteral("capture-tool-shown"));
    QVERIFY(infoBoxIn);
    QCOMPARE(QImage(shown).pixel(900, 700), capturePatternAt(900, 700));
    // Over the screen the pointer is the tool's own arrow: blue, its tip the hot spot.
    QVERIFY(m_xserver.xdotoolSucceeds({QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("700")}));
    const QString pointerFile = dir.filePath(QStringLiteral("pointer.png"));
    QByteArray hotSpot;
    if (helper({QStringLiteral("pointer"), pointerFile}, &hotSpot) == 0) {
        QCOMPARE(hotSpot, QByteArray("0,0"));
        const QImage pointer(pointerFile);
        QCOMPARE(pointer.size(), QSize(32, 32));
        QCOMPARE(pointer.pixelColor(3, 10), QColor(0, 153, 255));
        QCOMPARE(pointer.pixelColor(30, 30).alpha(), 0);
    } else {
        qWarning("the pointer's picture cannot be read on this X server; its check is left out");
    }

    // A drag from (440,400) 60 pixels to the right makes the square (440,400)-(500,460); a double
    // click inside it accepts it. The pointer ends within reach of the sidebar, so the auto-hide watch,
    // armed again when the tool ends, keeps the sidebar on screen.
    QVERIFY(m_xserver.xdotoolSucceeds({QStringLiteral("mousemove"), QStringLiteral("440"), QStringLiteral("400"),
                                       QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                                       QStringLiteral("470"), QStringLiteral("410"), QStringLiteral("mousemove"),
                                       QStringLiteral("500"), QStringLiteral("415")}));
    // The square's frame follows the pointer while the button is held.
    const QString during = dir.filePath(QStringLiteral("during-drag.png"));
    const bool framed = QTest::qWaitFor(
        [&] {
            return helper({QStringLiteral("grab"), during}) == 0 &&
                   QImage(during).pixelColor(440, 430) == QColor(0, 153, 255) &&
                   QImage(during).pixelColor(470, 460) == QColor(0, 153, 255);
        },
        5000);
    E2e::keepScreenshot(during, QStringLiteral("capture-during-drag"));
    QVERIFY(framed);
    QVERIFY(m_xserver.xdotoolSucceeds({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QVERIFY(m_xserver.xdotoolSucceeds({QStringLiteral("mousemove"), QStringLiteral("470"), QStringLiteral("430"),
                                       QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                       QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")}));
    QVERIFY2(waitForLog("capture tool: accepted 440,400 61x61"), programLog().constData());

    // Another process reads the picture from the clipboard, which the program still owns.
    const QString clipboard = dir.filePath(QStringLiteral("clipboard.png"));
    QCOMPARE(helper({QStringLiteral("clipboard"), clipboard}), 0);
    const QImage picture(clipboard);
    QCOMPARE(picture.size(), QSize(61, 61));
    QCOMPARE(picture.pixel(0, 0), capturePatternAt(440, 400));
    QCOMPARE(picture.pixel(60, 60), capturePatternAt(500, 460));
    QCOMPARE(picture.pixel(25, 40), capturePatternAt(465, 440));

    // The sidebar is back with the square, scaled down, in the editor's icon box.
    const QString screen = dir.filePath(QStringLiteral("screen.png"));
    const QPoint middle = SidebarOrigin + IconBoxMiddle;
    QColor iconColour;
    const bool iconShown = QTest::qWaitFor(
        [&] {
            if (helper({QStringLiteral("grab"), screen}) != 0)
                return false;
            iconColour = QImage(screen).pixelColor(middle);
            return closeTo(iconColour, QColor(capturePatternAt(470, 430)), 6);
        },
        10000);
    E2e::keepScreenshot(screen, QStringLiteral("capture-screen"));
    QVERIFY2(iconShown, qPrintable(iconColour.name()));
}

QTEST_GUILESS_MAIN(TestCaptureRegion)
#include "tst_captureregion.moc"
