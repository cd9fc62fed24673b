#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class LayeredWindow;
class Platform;

// Keeps the picture windows' faces right for the window system: blended while a compositing manager
// runs, cut out to their opaque parts while none does. A compositing manager may start or end at any
// time, so the watch asks the platform again every second; asking costs one round trip to the X server.
class CompositingWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int PeriodMs = 1000;

    CompositingWatch(Platform &platform, QObject *parent = nullptr);

    void addWindow(LayeredWindow *window);
    // Asks the platform now and brings every window in line with the answer.
    void check();
    bool compositing() const { return m_compositing; }
    QTimer *timer() { return &m_timer; }

Q_SIGNALS:
    void compositingChanged(bool compositing);

private:
    Platform &m_platform;
    QList<QPointer<LayeredWindow>> m_windows;
    QTimer m_timer;
    bool m_compositing = true;
};
