#include "widgets/ui_slide.h"

Slide::Slide(QObject *parent, int steps, int stepMs, Step step)
    : QObject(parent), m_steps(steps), m_step(std::move(step))
{
    m_timer.setInterval(stepMs);
    connect(&m_timer, &QTimer::timeout, this, &Slide::step);
}

void Slide::start()
{
    m_done = 0;
    m_timer.start();
}

void Slide::stop()
{
    m_timer.stop();
}

void Slide::finish()
{
    while (m_timer.isActive())
        step();
}

void Slide::step()
{
    // Stopped before the step, so a step function that starts the slide again is not undone.
    if (++m_done >= m_steps)
        m_timer.stop();
    m_step(m_done);
}
