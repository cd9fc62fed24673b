#include "platform/requestsignalwatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int requestPipe[2] = {-1, -1};

void onRequest(int)
{
    // Only async-signal-safe work here: one byte into the pipe wakes the event loop.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(requestPipe[1], &byte, 1);
}
} // namespace

RequestSignalWatcher::RequestSignalWatcher(QObject *parent) : QObject(parent)
{
    if (requestPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requestPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(requestPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RequestSignalWatcher::readSignal);

    struct sigaction action = {};
    action.sa_handler = onRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
}

RequestSignalWatcher::~RequestSignalWatcher()
{
    if (!m_notifier)
        return;
    ::signal(SIGUSR1, SIG_DFL);
    ::close(requestPipe[0]);
    ::close(requestPipe[1]);
    requestPipe[0] = requestPipe[1] = -1;
}

void RequestSignalWatcher::readSignal()
{
    // Requests that arrived together are answered once.
    char bytes[16];
    [[maybe_unused]] const ssize_t got = ::read(requestPipe[0], bytes, sizeof bytes);
    Q_EMIT requested();
}
