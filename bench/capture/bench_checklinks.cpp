// yendra-data check-links as a whole process over 2,000 bookmarks on eight local servers that each
// answer after 50 ms, with 1 job (one request after the other), the default 8 and the most, 32. The
// ratio of the sequential time to the others is what the bounded concurrency buys.
// Run from a Release build: build/release/bench/bench_checklinks (the sequential run takes ~2 min).

#include "localhttpserver.h"
#include "support/testcollection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int Addresses = 2000;
constexpr int Servers = 8;
constexpr int DelayMs = 50;

struct Fixture
{
    std::vector<std::unique_ptr<LocalHttpServer>> servers;
    TestCollection files;

    Fixture()
    {
        LocalHttpServer::Response slow;
        slow.delayMs = DelayMs;
        for (int s = 0; s < Servers; ++s) {
            servers.push_back(std::make_unique<LocalHttpServer>());
            if (!servers.back()->isListening())
                qFatal("no local server");
        }
        RecordDatabase::Transaction transaction(files.db());
        for (int i = 0; i < Addresses; ++i) {
            LocalHttpServer &server = *servers[size_t(i % Servers)];
            const QString path = QStringLiteral("/page/%1").arg(i);
            server.serve(path, slow);
            files.addBookmark(1, "Page " + QByteArray::number(i), server.url(path).toEncoded());
        }
        if (!transaction.commit())
            qFatal("cannot fill the collection");
        files.close();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_CheckLinks(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QProcess p;
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        p.start(QStringLiteral(YENDRA_DATA_TOOL), {QStringLiteral("check-links"), f.files.folder().dir(),
                                                   QStringLiteral("--jobs"), QString::number(state.range(0))});
        loop.exec();
        if (p.exitCode() != 0)
            state.SkipWithError(p.readAllStandardError().constData());
    }
    state.SetItemsProcessed(state.iterations() * Addresses);
}

} // namespace

BENCHMARK(BM_CheckLinks)->Arg(1)->Arg(8)->Arg(32)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
