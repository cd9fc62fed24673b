#include "capture/pageprobe.h"

#include "capture/browserwindow.h"
#include "capture/capturelog.h"
#include "capture/pageaddress.h"
#include "platform/platform.h"

#include <QtConcurrent>

PageProbe::PageProbe(Platform &platform, HttpFetcher &fetcher, QObject *parent)
    : QObject(parent), m_platform(platform), m_fetcher(fetcher)
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(DeadlineMs);
    connect(&m_deadline, &QTimer::timeout, this, [this] { finish(QString(), "deadline passed"); });
}

void PageProbe::start()
{
    cancel();
    m_page = {};
    m_clock.start();
    const ScreenWindow window = browserwindow::findBrowserWindow(browserwindow::probePoints(m_platform.screenSize()),
                                                                 [this](QPoint p) { return m_platform.windowAt(p); });
    m_gridNs = m_clock.nsecsElapsed();
    m_running = true;
    if (window.isNull())
        return finish(QString(), "no browser window");
    m_windowClass = window.windowClass;
    m_page.found = true;
    m_page.title = browserwindow::pageTitle(window.title);
    m_deadline.start();
    const ProcessFiles process = m_platform.processFiles(window.pid);
    m_openFiles = process.openFiles;
    const int port = browserwindow::familyOfClass(window.windowClass) == browserwindow::Family::Chromium
                         ? pageaddress::debuggingPort(process.arguments)
                         : 0;
    if (port > 0)
        askDebuggingPort(port);
    else
        readHistory();
}

void PageProbe::cancel()
{
    m_running = false;
    m_deadline.stop();
    if (m_transfer) {
        m_transfer->abort();
        m_transfer->deleteLater();
    }
    m_transfer = nullptr;
    if (m_history) {
        // The read runs to its end on its worker; its result is dropped with the watcher.
        m_history->disconnect(this);
        m_history->deleteLater();
        m_history = nullptr;
    }
}

void PageProbe::askDebuggingPort(int port)
{
    m_transfer = m_fetcher.get(pageaddress::targetListAddress(port));
    m_transfer->setParent(this);
    connect(m_transfer, &HttpTransfer::finished, this, [this](const HttpResult &result) {
        m_transfer->deleteLater();
        m_transfer = nullptr;
        const QString address =
            result.complete ? pageaddress::addressFromTargetList(result.body, m_page.title) : QString();
        if (!address.isEmpty())
            return finish(address, "debugging port");
        readHistory();
    });
}

void PageProbe::readHistory()
{
    const pageaddress::HistoryFile history = pageaddress::historyFileOf(m_openFiles);
    if (history.path.isEmpty())
        return finish(QString(), "no history file open");
    m_history = new QFutureWatcher<QString>(this);
    connect(m_history, &QFutureWatcher<QString>::finished, this, [this] { finish(m_history->result(), "history"); });
    const QString title = m_page.title;
    m_history->setFuture(
        QtConcurrent::run([history, title] { return pageaddress::addressFromHistory(history, title, nullptr); }));
}

void PageProbe::finish(const QString &address, const char *route)
{
    if (!m_running)
        return;
    BrowserPage page = m_page;
    page.address = address;
    cancel();
    qCInfo(lcCapture).nospace().noquote()
        << "page probe: " << (page.found ? m_windowClass : QStringLiteral("-")) << " title " << page.title
        << " address " << address << " by " << route << "; grid " << m_gridNs / 1e6 << " ms, whole "
        << m_clock.nsecsElapsed() / 1e6 << " ms";
    Q_EMIT finished(page);
}
