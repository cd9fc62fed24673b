#include "widgets/timingreport.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstdio>

namespace TimingReport {

namespace {

void print(const char *what, double milliseconds)
{
    std::fprintf(stderr, "yendra timing: %s %.3f ms\n", what, milliseconds);
    std::fflush(stderr);
}

// Carries one report through the event queue.
class ReportEvent : public QEvent
{
public:
    static QEvent::Type kind()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    ReportEvent(const char *what, const QElapsedTimer &clock) : QEvent(kind()), m_what(what), m_clock(clock) {}

    void print() const { TimingReport::print(m_what, double(m_clock.nsecsElapsed()) / 1e6); }

private:
    const char *m_what;
    QElapsedTimer m_clock;
};

class Reporter : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() != ReportEvent::kind())
            return QObject::event(e);
        static_cast<const ReportEvent *>(e)->print();
        return true;
    }
};

} // namespace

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
    static Reporter *reporter = new Reporter;
    // A window asks for its repaint with an update request posted at low priority; posted events of
    // one priority are handled in the order they were posted, so a report posted at low priority after
    // the change is printed once that repaint has been painted and flushed.
    QCoreApplication::postEvent(reporter, new ReportEvent(what, clock), Qt::LowEventPriority);
}

void reportNow(const char *what, const QElapsedTimer &clock)
{
    if (enabled() && clock.isValid())
        print(what, double(clock.nsecsElapsed()) / 1e6);
}

} // namespace TimingReport
