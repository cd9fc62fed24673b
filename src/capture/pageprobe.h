#pragma once

#include "capture/httpfetcher.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>

class Platform;

// The page a browser window on screen shows: found tells whether a browser window lay on a probe
// point; the address is empty when no route could tell it (the user types it).
struct BrowserPage
{
    bool found = false;
    QString title;
    QString address;
};

// Finds the page shown in a browser window: the first browser window met at the probe points gives
// the title; the address comes from the first route that answers: a Chromium-family browser's
// debugging port, else the browser's own history. The whole probe ends within DeadlineMs; the
// slow parts run asynchronously so that the user-interface thread keeps running.
class PageProbe : public QObject
{
    Q_OBJECT
public:
    static constexpr int DeadlineMs = 1000;

    PageProbe(Platform &platform, HttpFetcher &fetcher, QObject *parent = nullptr);

    // Starts a probe; a running one is dropped. finished() follows exactly once (at once when no
    // browser window is on a probe point).
    void start();
    void cancel();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void finished(const BrowserPage &page);

private:
    void askDebuggingPort(int port);
    void readHistory();
    // route names what gave the address (or why there is none) for the capture log.
    void finish(const QString &address, const char *route);

    Platform &m_platform;
    HttpFetcher &m_fetcher;
    QPointer<HttpTransfer> m_transfer;
    QFutureWatcher<QString> *m_history = nullptr;
    QTimer m_deadline;
    BrowserPage m_page;
    QStringList m_openFiles;
    QString m_windowClass;
    QElapsedTimer m_clock;
    qint64 m_gridNs = 0;
    bool m_running = false;
};
