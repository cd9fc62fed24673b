// Is this address kept already? One lookup in the address index at 100,000 bookmarks, against a scan
// of the table that normalises and compares every address; and the index's build at load, against
// the load itself.
#include "store/addressindex.h"
#include "store/collectionloader.h"
#include "store/initialdata.h"
#include "store/recorddatabase.h"
#include "support/benchbookmarks.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int RecordCount = 100000;

// Addresses as imports from several browsers leave them: about one in ten appears again, spelled
// with another case, a default port or a fragment.
QByteArray addressOf(int n)
{
    const int page = n % 10 == 0 ? n / 10 : n;
    switch (n % 40) {
    case 0:
        return "HTTPS://WWW.Example.com:443/some/path/" + QByteArray::number(page) + "#top";
    case 10:
        return "https://www.example.com/some/path/" + QByteArray::number(page) + "#comments";
    default:
        return "https://www.example.com/some/path/" + QByteArray::number(page);
    }
}

struct Fixture
{
    QTemporaryDir dir;
    EntryTable table;

    Fixture()
    {
        const QString path = dir.filePath(QStringLiteral("c.ud"));
        RecordDatabase db;
        QString error;
        if (!db.create(path, collectionFields()) || !writeFixedRecords(db, &error))
            qFatal("cannot create the collection: %s", qPrintable(db.errorString()));
        if (!appendBookmarks(db, RecordCount, [](int n) {
                return BenchBookmark{"Page " + QByteArray::number(n), addressOf(n), {}};
            }))
            qFatal("cannot fill the collection: %s", qPrintable(db.errorString()));
        CollectionLoader loader;
        if (!loader.load(db, &table))
            qFatal("cannot load: %s", qPrintable(loader.errorString()));
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Addresses as the editor gets them: half kept already (spelled otherwise), half new.
QList<QByteArray> queries()
{
    QList<QByteArray> out;
    for (int i = 0; i < 1000; ++i) {
        const int n = 3 + (i * 97) % (RecordCount - 3);
        out.append(i % 2 ? "https://www.EXAMPLE.com/some/path/" + QByteArray::number(n) + "#x"
                         : "https://www.example.com/other/" + QByteArray::number(n));
    }
    return out;
}

void BM_AddressLookup(benchmark::State &state)
{
    AddressIndex index;
    index.build(fixture().table);
    const QList<QByteArray> asked = queries();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.firstHolder(asked[i]));
        i = (i + 1) % asked.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// The reference without an index: every bookmark normalised and compared.
void BM_AddressScan(benchmark::State &state)
{
    const EntryTable &table = fixture().table;
    const QList<QByteArray> asked = queries();
    qsizetype i = 0;
    for (auto _ : state) {
        const QByteArray key = AddressIndex::normalise(asked[i]);
        int found = 0;
        for (int n = 3; n <= table.count() && found == 0; ++n) {
            if (AddressIndex::counts(table, n) && AddressIndex::normalise(table.at(n).addressOrChildren) == key)
                found = n;
        }
        benchmark::DoNotOptimize(found);
        i = (i + 1) % asked.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// What the index adds to the load, once.
void BM_AddressIndexBuild(benchmark::State &state)
{
    for (auto _ : state) {
        AddressIndex index;
        index.build(fixture().table);
        benchmark::DoNotOptimize(index.addressCount());
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

} // namespace

BENCHMARK(BM_AddressLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddressScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddressIndexBuild)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
