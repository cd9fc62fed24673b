#include "capture/linkcheck.h"

#include <QTimer>

#include <algorithm>

LinkChecker::LinkChecker(QObject *parent) : QObject(parent)
{
    setTimeoutMs(DefaultTimeoutMs);
}

void LinkChecker::setJobs(int jobs)
{
    m_jobs = std::clamp(jobs, 1, MaxJobs);
}

void LinkChecker::setTimeoutMs(int ms)
{
    HttpFetcher::Limits limits = m_fetcher.limits();
    limits.timeoutMs = ms;
    limits.deadlineMs = ms;
    m_fetcher.setLimits(limits);
}

bool LinkChecker::isCheckable(const QUrl &address)
{
    return address.isValid() && !address.host().isEmpty() &&
           (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https"));
}

QString LinkChecker::hostKey(const QUrl &address)
{
    return address.scheme() + QLatin1Char(' ') + address.host() + QLatin1Char(' ') +
           QString::number(address.port(address.scheme() == QLatin1String("https") ? 443 : 80));
}

void LinkChecker::start(const QList<QUrl> &addresses)
{
    m_addresses = addresses;
    m_hosts.clear();
    m_ready.clear();
    m_running = m_done = m_failing = 0;
    for (int i = 0; i < m_addresses.size(); ++i) {
        const QString key = hostKey(m_addresses[i]);
        m_hosts[key].waiting.enqueue(i);
        markReady(key);
    }
    if (m_addresses.isEmpty()) {
        QTimer::singleShot(0, this, &LinkChecker::finished);
        return;
    }
    fill();
}

void LinkChecker::markReady(const QString &key)
{
    Host &host = m_hosts[key];
    if (!host.ready && !host.waiting.isEmpty() && host.running < PerHost) {
        host.ready = true;
        m_ready.enqueue(key);
    }
}

void LinkChecker::fill()
{
    while (m_running < m_jobs && !m_ready.isEmpty()) {
        const QString key = m_ready.dequeue();
        Host &host = m_hosts[key];
        host.ready = false;
        const int index = host.waiting.dequeue();
        ++host.running;
        ++m_running;
        // The host goes to the back of the line, so every server gets its turn.
        markReady(key);
        launch(index, HttpFetcher::StatusMethod::Head);
    }
}

void LinkChecker::launch(int index, HttpFetcher::StatusMethod method)
{
    HttpTransfer *transfer = m_fetcher.status(m_addresses[index], method);
    transfer->setParent(this);
    connect(transfer, &HttpTransfer::finished, this, [this, transfer, index, method](const HttpResult &result) {
        transfer->deleteLater();
        answered(index, method, result);
    });
}

void LinkChecker::answered(int index, HttpFetcher::StatusMethod method, const HttpResult &result)
{
    // A server that does not do HEAD is asked again with a GET, in the same slot.
    if (method == HttpFetcher::StatusMethod::Head && result.complete && (result.status == 405 || result.status == 501))
        return launch(index, HttpFetcher::StatusMethod::Get);
    Outcome outcome;
    outcome.index = index;
    outcome.status = result.complete ? result.status : 0;
    outcome.ok = result.complete && result.status >= 200 && result.status < 400;
    outcome.error = result.error;
    ++m_done;
    if (!outcome.ok)
        ++m_failing;
    const QString key = hostKey(m_addresses[index]);
    --m_hosts[key].running;
    --m_running;
    markReady(key);
    Q_EMIT checked(outcome);
    if (m_done == m_addresses.size())
        Q_EMIT finished();
    else
        fill();
}
