#include "widgets/timingreport.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace TimingReport {

bool enabled()
{
    static const bool on = qEnvironmentVariable("YENDRA_TIMING") == QLatin1String("1");
    return on;
}

QElapsedTimer &startClock()
{
    static QElapsedTimer clock;
    return clock;
}

void reportAfterRepaint(const char *what, const QElapsedTimer &clock)
{
    if (!enabled() || !clock.isValid() || !QCoreApplication::instance())
        return;
    // A zero timer runs after the posted events of this turn of the loop, the window's update among them.
    QTimer::singleShot(0, QCoreApplication::instance(), [what, clock] {
        std::fprintf(stderr, "yendra timing: %s %.3f ms\n", what, double(clock.nsecsElapsed()) / 1e6);
        std::fflush(stderr);
    });
}

} // namespace TimingReport
