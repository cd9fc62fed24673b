#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// A short animation as timer-driven steps: the panels and the pull tab move one pixel per step, a
// fixed number of steps a few milliseconds apart. Each step runs from the event loop rather than from
// a wait inside a handler, so no handler re-enters another while something slides.
class Slide : public QObject
{
public:
    // Called for every step with the number of steps made so far (1 for the first, steps() for the last).
    using Step = std::function<void(int done)>;

    Slide(QObject *parent, int steps, int stepMs, Step step);

    // Starts from the first step; a slide that is running starts over.
    void start();
    // Stops where it is; the remaining steps are not made.
    void stop();
    // Makes the remaining steps at once (nothing when the slide is not running).
    void finish();

    bool isActive() const { return m_timer.isActive(); }
    int steps() const { return m_steps; }
    int stepsDone() const { return m_done; }
    int stepInterval() const { return m_timer.interval(); }
    // Lets tests run a slide without waiting on the clock: 0 makes a step at every turn of the event
    // loop. The program keeps the interval it was built with.
    void setStepInterval(int ms) { m_timer.setInterval(ms); }

private:
    void step();

    QTimer m_timer;
    const int m_steps;
    const Step m_step;
    int m_done = 0;
};
