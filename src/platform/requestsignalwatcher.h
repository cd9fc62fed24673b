#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGUSR1 into a Qt signal on the event loop: a request from outside (a test driver) that the
// running program answers between two events, never in the middle of one.
class RequestSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit RequestSignalWatcher(QObject *parent = nullptr);
    ~RequestSignalWatcher() override;

    // False when the signal could not be taken over; the signal then keeps its default action.
    bool isWatching() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void requested();

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};
