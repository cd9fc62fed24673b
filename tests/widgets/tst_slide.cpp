#include "widgets/ui_slide.h"

#include <QCoreApplication>
#include <QTest>

#include <functional>

// The timer-driven slide every moving panel uses: its steps run from the event loop, one per timer
// tick, and tests can make them without waiting.
class TestSlide : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepsRunOnTheTimerInOrder();
    void finishMakesTheRemainingStepsAtOnce_data();
    void finishMakesTheRemainingStepsAtOnce();
    void stopLeavesTheRestAndStartBeginsAgain();
};

namespace {

constexpr int AnHour = 60 * 60 * 1000;

// Records the steps; `at` runs inside the step it names.
struct Recorded
{
    QList<int> steps;
    int atStep = 0;
    std::function<void()> at;
    Slide::Step recorder()
    {
        return [this](int done) {
            steps.append(done);
            if (done == atStep && at)
                at();
        };
    }
};

QList<int> upTo(int n)
{
    QList<int> out;
    for (int i = 1; i <= n; ++i)
        out.append(i);
    return out;
}

} // namespace

void TestSlide::stepsRunOnTheTimerInOrder()
{
    Recorded recorded;
    Slide slide(nullptr, 5, 4, recorded.recorder());
    QCOMPARE(slide.stepInterval(), 4);
    slide.start();
    // start() returns before the first step: the caller's handler is never re-entered.
    QVERIFY(slide.isActive());
    QVERIFY(recorded.steps.isEmpty());
    slide.setStepInterval(0);
    QTRY_VERIFY(!slide.isActive());
    QCOMPARE(recorded.steps, upTo(5));
    QCOMPARE(slide.stepsDone(), 5);
    // Nothing more happens once the last step is made.
    QCoreApplication::processEvents();
    QCOMPARE(recorded.steps.size(), 5);
}

void TestSlide::finishMakesTheRemainingStepsAtOnce_data()
{
    QTest::addColumn<int>("stepsBefore");
    QTest::newRow("from the start") << 0;
    QTest::newRow("part-way") << 3;
}

void TestSlide::finishMakesTheRemainingStepsAtOnce()
{
    QFETCH(int, stepsBefore);
    Recorded recorded;
    // An interval no test waits for: only finish() and the zero interval move it.
    Slide slide(nullptr, 20, AnHour, recorded.recorder());
    recorded.atStep = stepsBefore;
    recorded.at = [&slide] { slide.setStepInterval(AnHour); };
    slide.start();
    if (stepsBefore > 0) {
        slide.setStepInterval(0);
        QTRY_COMPARE(slide.stepsDone(), stepsBefore);
    }
    slide.finish();
    QVERIFY(!slide.isActive());
    QCOMPARE(recorded.steps, upTo(20));
    // A slide that is not running has nothing to finish.
    slide.finish();
    QCOMPARE(recorded.steps.size(), 20);
}

void TestSlide::stopLeavesTheRestAndStartBeginsAgain()
{
    Recorded recorded;
    Slide slide(nullptr, 10, 0, recorded.recorder());
    recorded.atStep = 3;
    recorded.at = [&slide] { slide.stop(); };
    slide.start();
    QTRY_VERIFY(!slide.isActive());
    QCoreApplication::processEvents();
    QCOMPARE(recorded.steps, upTo(3));

    recorded.steps.clear();
    recorded.at = nullptr;
    slide.start();
    QCOMPARE(slide.stepsDone(), 0);
    slide.finish();
    QCOMPARE(recorded.steps, upTo(10));
}

QTEST_GUILESS_MAIN(TestSlide)
#include "tst_slide.moc"
