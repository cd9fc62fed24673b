#include "app/ui_compositingwatch.h"

#include "app/ui_layeredwindow.h"
#include "platform/platform.h"

CompositingWatch::CompositingWatch(Platform &platform, QObject *parent) : QObject(parent), m_platform(platform)
{
    m_compositing = m_platform.compositingManagerRunning();
    m_timer.setInterval(PeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &CompositingWatch::check);
    m_timer.start();
}

void CompositingWatch::addWindow(LayeredWindow *window)
{
    m_windows.append(window);
    window->setCompositing(m_compositing);
}

void CompositingWatch::check()
{
    const bool compositing = m_platform.compositingManagerRunning();
    for (const QPointer<LayeredWindow> &window : std::as_const(m_windows)) {
        if (window)
            window->setCompositing(compositing);
    }
    if (compositing == m_compositing)
        return;
    m_compositing = compositing;
    Q_EMIT compositingChanged(compositing);
}
