// The add button's probe (grid and address route) and the site-icon download, against a server on
// 127.0.0.1. Run from a Release build: QT_QPA_PLATFORM=offscreen build/release/bench/bench_capture

#include "capture/pageprobe.h"
#include "capture/siteicondownload.h"
#include "support/benchplatform.h"

#include "localhttpserver.h"

#include <QBuffer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// One Chromium window over the right half of the screen: the grid meets it in column 3.
class OneBrowserPlatform : public BenchPlatform
{
public:
    OneBrowserPlatform(const QString &folder, ProcessFiles process)
        : BenchPlatform(folder), m_process(std::move(process))
    {
    }
    ScreenWindow windowAt(const QPoint &pos) const override
    {
        if (pos.x() < 960)
            return {QStringLiteral("XTerm"), QStringLiteral("bash"), 1};
        return {QStringLiteral("Chromium"), QStringLiteral("Local page - Chromium"), 4242};
    }
    ProcessFiles processFiles(qint64) const override { return m_process; }

private:
    ProcessFiles m_process;
};

QByteArray icoFile()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "ico").write(image);
    return bytes;
}

template <typename Signal, typename Sender> void runUntil(Sender *sender, Signal signal)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_SiteIconDownload(benchmark::State &state)
{
    LocalHttpServer server;
    server.serve(QStringLiteral("/favicon.ico"), {200, "image/x-icon", icoFile(), {}, true, false});
    HttpFetcher fetcher;
    SiteIconDownload download(fetcher);
    for (auto _ : state) {
        download.start(server.hostAndPort() + QStringLiteral("/a/b.html"));
        runUntil(&download, &SiteIconDownload::finished);
    }
}
BENCHMARK(BM_SiteIconDownload)->Unit(benchmark::kMillisecond);

void BM_ProbeDebuggingPort(benchmark::State &state)
{
    LocalHttpServer server;
    const QByteArray list = R"json([{"type": "page", "title": "Local page", "url": "http://127.0.0.1/page.html"}])json";
    server.serve(QStringLiteral("/json/list"), {200, "application/json", list, {}, true, false});
    QTemporaryDir dir;
    OneBrowserPlatform platform(
        dir.path(),
        {{QStringLiteral("chromium"), QStringLiteral("--remote-debugging-port=%1").arg(server.port())}, {}});
    HttpFetcher fetcher;
    PageProbe probe(platform, fetcher);
    for (auto _ : state) {
        probe.start();
        runUntil(&probe, &PageProbe::finished);
    }
}
BENCHMARK(BM_ProbeDebuggingPort)->Unit(benchmark::kMillisecond);

// A Chromium History of 20,000 pages; the probe reads it as the browser's open file.
void BM_ProbeHistory(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString history = dir.filePath(QStringLiteral("History"));
    sqlite3 *db = nullptr;
    sqlite3_open(history.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
                 " last_visit_time INTEGER);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
                 " INSERT INTO urls SELECT i, 'http://site' || i || '.example/', 'Page ' || i, i FROM n;"
                 "INSERT INTO urls VALUES (20001, 'http://127.0.0.1/page.html', 'Local page', 99999);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    OneBrowserPlatform platform(dir.path(), {{QStringLiteral("chromium")}, {history}});
    HttpFetcher fetcher;
    PageProbe probe(platform, fetcher);
    for (auto _ : state) {
        probe.start();
        runUntil(&probe, &PageProbe::finished);
    }
}
BENCHMARK(BM_ProbeHistory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
