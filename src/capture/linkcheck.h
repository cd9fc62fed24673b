#pragma once

#include "capture/httpfetcher.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QUrl>

#include <memory>

// Asks web servers whether the pages of many addresses are still there: a HEAD for each, a GET (ended
// at its headers) when the server refuses HEAD with 405 or 501. Redirects are followed as the fetcher
// follows them. At most jobs() requests run at once, and at most PerHost of them to one server, so no
// request waits in the network layer's own queue while its timeout runs, and no single site is
// flooded by a collection that keeps hundreds of its pages.
class LinkChecker : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultJobs = 8;
    static constexpr int MaxJobs = 32;
    // The network layer opens at most six connections to one server.
    static constexpr int PerHost = 6;
    static constexpr int DefaultTimeoutMs = 10000;

    struct Outcome
    {
        int index = 0;   // the address's place in the list given to start()
        bool ok = false; // answered with a status below 400
        int status = 0;  // the final status; 0 when no answer came
        QString error;   // why no answer came
    };

    explicit LinkChecker(QObject *parent = nullptr);

    // Clamped to 1..MaxJobs.
    void setJobs(int jobs);
    int jobs() const { return m_jobs; }
    // Per request, each hop of a redirect chain alike.
    void setTimeoutMs(int ms);

    // Whether an address is one the checker asks about: http or https with a host.
    static bool isCheckable(const QUrl &address);
    // Starts checking; finished() follows once every address has its outcome (at once, through the
    // event loop, for an empty list).
    void start(const QList<QUrl> &addresses);

    int total() const { return int(m_addresses.size()); }
    int done() const { return m_done; }
    int failing() const { return m_failing; }

Q_SIGNALS:
    void checked(const LinkChecker::Outcome &outcome);
    void finished();

private:
    struct Host
    {
        QQueue<int> waiting;
        int running = 0;
        bool ready = false; // in m_ready
    };

    void fill();
    void launch(int index, HttpFetcher::StatusMethod method);
    void answered(int index, HttpFetcher::StatusMethod method, const HttpResult &result);
    void markReady(const QString &key);
    static QString hostKey(const QUrl &address);

    HttpFetcher m_fetcher;
    int m_jobs = DefaultJobs;
    QList<QUrl> m_addresses;
    QHash<QString, Host> m_hosts;
    // Hosts with waiting addresses and room for another request, in the order they got room.
    QQueue<QString> m_ready;
    int m_running = 0;
    int m_done = 0;
    int m_failing = 0;
};
