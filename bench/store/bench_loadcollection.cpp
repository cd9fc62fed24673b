// Loading the whole collection into memory, against a raw SQLite scan of the same table.
#include "store/collectionloader.h"
#include "store/initialdata.h"
#include "store/recorddatabase.h"
#include "support/benchbookmarks.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int RecordCount = 100000;

// A collection of 100,000 records with realistic texts, built once per process.
struct Fixture
{
    QTemporaryDir dir;
    QString path;
    QString withoutChecksums; // the same records in the format before checksums

    Fixture() : path(dir.filePath(QStringLiteral("c.ud"))), withoutChecksums(dir.filePath(QStringLiteral("old.ud")))
    {
        RecordDatabase db;
        QString error;
        if (!db.create(path, collectionFields()) || !writeFixedRecords(db, &error))
            qFatal("cannot create the collection: %s", qPrintable(db.errorString()));
        if (!appendBookmarks(db, RecordCount, [](int n) { return numberedPage(n, "1@5@", 5, 1 + n % 500); }))
            qFatal("cannot fill the collection: %s", qPrintable(db.errorString()));
        db.close();
        sqlite3 *raw = nullptr;
        if (!QFile::copy(path, withoutChecksums) ||
            sqlite3_open(QFile::encodeName(withoutChecksums).constData(), &raw) != SQLITE_OK ||
            sqlite3_exec(raw, "ALTER TABLE records DROP COLUMN sum; UPDATE meta SET value=2 WHERE key='version'",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("cannot make the copy without checksums");
        sqlite3_close(raw);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Argument 1: the file with checksums, which the load checks; 0: the same records without them.
void BM_LoadCollection(benchmark::State &state)
{
    RecordDatabase db;
    const QString &file = state.range(0) ? fixture().path : fixture().withoutChecksums;
    if (!db.open(file, {}, RecordDatabase::Access::ReadOnly))
        state.SkipWithError(qPrintable(db.errorString()));
    for (auto _ : state) {
        EntryTable table;
        CollectionLoader loader;
        if (!loader.load(db, &table))
            state.SkipWithError(qPrintable(loader.errorString()));
        benchmark::DoNotOptimize(table.count());
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

// The floor: one SELECT over every column, copying each text once.
void BM_RawSqliteScan(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(fixture().path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM records ORDER BY rec", -1, &stmt, nullptr);
        size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(stmt);
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) {
                    const QByteArray copy(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                          sqlite3_column_bytes(stmt, c));
                    bytes += size_t(copy.size());
                } else {
                    bytes += size_t(sqlite3_column_int64(stmt, c));
                }
            }
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

} // namespace

BENCHMARK(BM_LoadCollection)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteScan)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
