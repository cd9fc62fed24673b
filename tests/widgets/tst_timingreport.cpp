#include "widgets/timingreport.h"

#include <QFile>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

#include <unistd.h>

// The timing lines the benchmarks read: a keystroke's figure must include the repaint it asked for,
// so its line may only be written once that repaint has been painted.
class TestTimingReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void reportFollowsTheRepaint();
    void silentForAClockNeverStarted();

private:
    // Standard error goes to a file while a test runs, so the lines can be read back.
    bool captureErrors();
    QByteArray capturedErrors();

    std::unique_ptr<QTemporaryFile> m_errors;
    int m_savedErrors = -1;
};

void TestTimingReport::initTestCase()
{
    qputenv("YENDRA_TIMING", "1");
    QVERIFY(TimingReport::enabled());
}

bool TestTimingReport::captureErrors()
{
    m_errors = std::make_unique<QTemporaryFile>();
    if (!m_errors->open())
        return false;
    std::fflush(stderr);
    m_savedErrors = ::dup(STDERR_FILENO);
    return m_savedErrors >= 0 && ::dup2(m_errors->handle(), STDERR_FILENO) >= 0;
}

QByteArray TestTimingReport::capturedErrors()
{
    std::fflush(stderr);
    QFile f(m_errors->fileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
}

void TestTimingReport::cleanup()
{
    if (m_savedErrors >= 0) {
        std::fflush(stderr);
        ::dup2(m_savedErrors, STDERR_FILENO);
        ::close(m_savedErrors);
        m_savedErrors = -1;
    }
}

namespace {

// Notes, at each paint, whether the timing line had already been written.
class Painted : public QWidget
{
public:
    explicit Painted(const std::function<QByteArray()> &written) : m_written(written) {}
    QList<bool> lineBeforePaint;

protected:
    void paintEvent(QPaintEvent *) override { lineBeforePaint.append(m_written().contains("yendra timing:")); }

private:
    std::function<QByteArray()> m_written;
};

} // namespace

void TestTimingReport::reportFollowsTheRepaint()
{
    QVERIFY(captureErrors());
    Painted widget([this] { return capturedErrors(); });
    widget.resize(100, 40);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QTRY_VERIFY(!widget.lineBeforePaint.isEmpty());
    widget.lineBeforePaint.clear();

    // As a keystroke does: the clock starts, the change asks for a repaint, then the report is asked.
    QElapsedTimer clock;
    clock.start();
    widget.update();
    TimingReport::reportAfterRepaint("keystroke", clock);
    QTRY_VERIFY(capturedErrors().contains("yendra timing: keystroke "));
    QCOMPARE(widget.lineBeforePaint, QList<bool>{false});

    const QByteArray line = capturedErrors().trimmed();
    QVERIFY2(line.startsWith("yendra timing: keystroke ") && line.endsWith(" ms"), line.constData());
    bool number = false;
    const double ms = line.split(' ').at(3).toDouble(&number);
    QVERIFY2(number && ms >= 0, line.constData());
}

void TestTimingReport::silentForAClockNeverStarted()
{
    QVERIFY(captureErrors());
    QElapsedTimer never;
    TimingReport::reportNow("not started", never);
    TimingReport::reportAfterRepaint("not started", never);
    QCoreApplication::processEvents();
    QCOMPARE(capturedErrors(), QByteArray());
}

QTEST_MAIN(TestTimingReport)
#include "tst_timingreport.moc"
