#include "capturepattern.h"
#include "store/entryrecord.h"
#include "support/testcollection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <signal.h>

namespace {

constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 1024;

// The sidebar hangs from the top edge with its left side 130 px left of the screen's middle. The add
// button 图形按钮5 lies on the toolbar; with no browser on screen it opens the bookmark editor empty.
// At this screen height the editor's inner box starts 242 px from the top, and its "截图" (117,70,
// 25 x 12 inside it) and the icon box (112,21, 34 x 34) lie below that.
constexpr QPoint SidebarOrigin(ScreenWidth / 2 - 130, 0);
constexpr QPoint AddButton(4 + 21, 100 + 5 + 11);
constexpr QPoint CaptureLabel(117 + 12, 242 + 70 + 6);
constexpr QPoint IconBoxMiddle(112 + 17, 242 + 21 + 17);

QString findTool(const char *name)
{
    return QStandardPaths::findExecutable(QLatin1String(name));
}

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
    QProcessEnvironment onDisplay() const;
    bool xdotool(const QStringList &arguments) const;
    int helper(const QStringList &arguments, QByteArray *output = nullptr) const;
    void startProgram(TestCollection &collection);
    QByteArray programLog();
    bool waitForLog(const QByteArray &text, int timeoutMs = 10000);
    static void stop(QProcess *process);
    static void keepScreenshot(const QString &file);

    std::unique_ptr<QProcess> m_xserver;
    QString m_display;
    std::unique_ptr<QProcess> m_pattern;
    std::unique_ptr<QProcess> m_program;
    QByteArray m_log;
};

void TestCaptureRegion::initTestCase()
{
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (findTool(tool).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
    }
    m_xserver = std::make_unique<QProcess>();
    m_xserver->start(findTool("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("%1x%2x24").arg(ScreenWidth).arg(ScreenHeight), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
    QTRY_VERIFY_WITH_TIMEOUT(m_xserver->canReadLine() || m_xserver->state() == QProcess::NotRunning, 20000);
    const QByteArray number = m_xserver->readLine().trimmed();
    QVERIFY2(!number.isEmpty(), m_xserver->readAllStandardError().constData());
    m_display = QLatin1Char(':') + QString::fromLatin1(number);
}

void TestCaptureRegion::cleanupTestCase()
{
    if (m_xserver)
        stop(m_xserver.get());
}

void TestCaptureRegion::cleanup()
{
    for (auto *p : {m_program.get(), m_pattern.get()}) {
        if (p)
            stop(p);
    }
    m_program.reset();
    m_pattern.reset();
    m_log.clear();
}

void TestCaptureRegion::stop(QProcess *process)
{
    if (process->state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process->processId()), SIGTERM);
    if (!process->waitForFinished(15000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

// With YENDRA_E2E_SCREENSHOTS naming a folder, a screen picture the test took is kept there.
void TestCaptureRegion::keepScreenshot(const QString &file)
{
    const QString folder = qEnvironmentVariable("YENDRA_E2E_SCREENSHOTS");
    if (!folder.isEmpty())
        QFile::copy(file, QDir(folder).filePath(QStringLiteral("capture-") + QFileInfo(file).fileName()));
}

QProcessEnvironment TestCaptureRegion::onDisplay() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

bool TestCaptureRegion::xdotool(const QStringList &arguments) const
{
    QProcess p;
    p.setProcessEnvironment(onDisplay());
    p.start(findTool("xdotool"), arguments);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

int TestCaptureRegion::helper(const QStringList &arguments, QByteArray *output) const
{
    QProcess p;
    p.setProcessEnvironment(onDisplay());
    p.start(QStringLiteral(YENDRA_CAPTURE_HELPER), arguments);
    if (!p.waitForFinished(20000))
        return -1;
    if (output)
        *output = p.readAllStandardOutput().trimmed();
    return p.exitCode();
}

void TestCaptureRegion::startProgram(TestCollection &collection)
{
    const QString program = QDir(collection.programFolder()).filePath(QStringLiteral("yendra"));
    QVERIFY(QFile::copy(QStringLiteral(YENDRA_PROGRAM), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env = onDisplay();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("yendra.capture.info=true"));
    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(env);
    m_program->setProcessChannelMode(QProcess::MergedChannels);
    m_program->start(program, {});
    QVERIFY2(m_program->waitForStarted(), qPrintable(m_program->errorString()));
    const QString wal = collection.folder().collectionPath() + QStringLiteral("-wal");
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(wal), programLog().constData(), 20000);
}

QByteArray TestCaptureRegion::programLog()
{
    if (m_program)
        m_log += m_program->readAll();
    return m_log;
}

bool TestCaptureRegion::waitForLog(const QByteArray &text, int timeoutMs)
{
    return QTest::qWaitFor([&] { return programLog().contains(text); }, timeoutMs);
}

void TestCaptureRegion::dragAndDoubleClickTakesTheSquare()
{
    m_pattern = std::make_unique<QProcess>();
    m_pattern->setProcessEnvironment(onDisplay());
    m_pattern->start(QStringLiteral(YENDRA_CAPTURE_HELPER), {QStringLiteral("show")});
    QTRY_VERIFY_WITH_TIMEOUT(m_pattern->canReadLine() || m_pattern->state() == QProcess::NotRunning, 20000);
    QCOMPARE(m_pattern->readLine().trimmed(), QByteArray("shown"));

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
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(add.x()), QString::number(add.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
        opened = waitForLog("page probe: ", 2500);
    }
    QVERIFY2(opened, m_log.constData());
    const QPoint label = SidebarOrigin + CaptureLabel;
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(label.x()), QString::number(label.y()),
                     QStringLiteral("click"), QStringLiteral("1")}));
    QVERIFY2(waitForLog("capture tool: shown 1280x1024"), m_log.constData());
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
    keepScreenshot(shown);
    QVERIFY(infoBoxIn);
    QCOMPARE(QImage(shown).pixel(900, 700), capturePatternAt(900, 700));
    // Over the screen the pointer is the tool's own arrow: blue, its tip the hot spot.
    QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("700")}));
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
    QVERIFY(
        xdotool({QStringLiteral("mousemove"), QStringLiteral("440"), QStringLiteral("400"), QStringLiteral("mousedown"),
                 QStringLiteral("1"), QStringLiteral("mousemove"), QStringLiteral("470"), QStringLiteral("410"),
                 QStringLiteral("mousemove"), QStringLiteral("500"), QStringLiteral("415")}));
    // The square's frame follows the pointer while the button is held.
    const QString during = dir.filePath(QStringLiteral("during-drag.png"));
    const bool framed = QTest::qWaitFor(
        [&] {
            return helper({QStringLiteral("grab"), during}) == 0 &&
                   QImage(during).pixelColor(440, 430) == QColor(0, 153, 255) &&
                   QImage(during).pixelColor(470, 460) == QColor(0, 153, 255);
        },
        5000);
    keepScreenshot(during);
    QVERIFY(framed);
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("470"), QStringLiteral("430"), QStringLiteral("click"),
                     QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("60"),
                     QStringLiteral("1")}));
    QVERIFY2(waitForLog("capture tool: accepted 440,400 61x61"), m_log.constData());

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
    keepScreenshot(screen);
    QVERIFY2(iconShown, qPrintable(iconColour.name()));
}

QTEST_GUILESS_MAIN(TestCaptureRegion)
#include "tst_captureregion.moc"
