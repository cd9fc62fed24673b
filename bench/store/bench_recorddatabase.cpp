#include "store/recorddatabase.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int Records = 100000;
const QByteArray Password = "bench password";

// The collection's layout: six texts, five integers, three logicals.
QList<RecordDatabase::FieldDecl> collectionFields()
{
    QList<RecordDatabase::FieldDecl> fields;
    for (const char *name : {"a", "b", "c", "d", "e", "f"})
        fields.append({name, FieldValue::Type::Text});
    for (const char *name : {"g", "h", "i", "j", "k"})
        fields.append({name, FieldValue::Type::Integer});
    for (const char *name : {"m", "n", "o"})
        fields.append({name, FieldValue::Type::Logical});
    return fields;
}

[[noreturn]] void die(const QString &error)
{
    std::fprintf(stderr, "%s\n", qPrintable(error));
    std::exit(1);
}

// A record of typical sizes: a title, an address, a search key and a path.
QList<FieldValue> typicalRecord(int n)
{
    const QByteArray number = QByteArray::number(n);
    return {FieldValue::text("书签标题 Bookmark title " + number),
            FieldValue::text("https://www.example.com/articles/" + number + "/index.html"),
            FieldValue::text({}),
            FieldValue::text("sqbt bookmark title " + number),
            FieldValue::text("1@" + QByteArray::number(n % 50 + 3) + '@'),
            FieldValue::text({}),
            FieldValue::integer(n % 50 + 3),
            FieldValue::integer(0),
            FieldValue::integer(0),
            FieldValue::integer(n % 2000 + 1),
            FieldValue::integer(0),
            FieldValue::logical(false),
            FieldValue::logical(false),
            FieldValue::logical(n % 7 == 0)};
}

void fill(const QString &path)
{
    const QList<RecordDatabase::FieldDecl> fields = collectionFields();
    RecordDatabase db;
    if (!db.create(path, fields))
        die(db.errorString());
    RecordDatabase::Transaction transaction(db);
    for (int n = 1; n <= Records; ++n) {
        const QList<FieldValue> values = typicalRecord(n);
        if (db.addBlank() != n)
            die(db.errorString());
        for (int f = 0; f < fields.size(); ++f) {
            if (!db.write(n, fields[f].name, values[f]))
                die(db.errorString());
        }
    }
    if (!transaction.commit() || !db.close())
        die(db.errorString());
}

// The 100k-record files, made once for every benchmark of the run.
struct Files
{
    QTemporaryDir dir;
    QString plain = dir.filePath(QStringLiteral("plain.ud"));
    QString locked = dir.filePath(QStringLiteral("locked.ud"));

    Files()
    {
        fill(plain);
        QFile::copy(plain, locked);
        RecordDatabase db;
        if (!db.open(locked) || !db.setPassword(Password) || !db.close())
            die(db.errorString());
    }
};

Files &files()
{
    static Files f;
    return f;
}

QString scratchCopy(const QString &from)
{
    const QString to = files().dir.filePath(QStringLiteral("scratch.ud"));
    QFile::remove(to);
    if (!QFile::copy(from, to))
        die(QStringLiteral("cannot copy %1").arg(from));
    return to;
}

void forEachRecord(benchmark::State &state, const QString &path, const QByteArray &password)
{
    RecordDatabase db;
    if (!db.open(path, password))
        die(db.errorString());
    for (auto _ : state) {
        qint64 sum = 0;
        const bool ok = db.forEachRecord([&](int n, const QList<FieldValue> &values) {
            sum += n + values[0].data().size() + values[9].toInteger();
            return true;
        });
        if (!ok)
            die(db.errorString());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Records);
}

// The reference: the same rows read straight through SQLite, touching every value once.
void rawScan(benchmark::State &state, const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX; // as the engine opens its files
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "SELECT rec,f_a,f_b,f_c,f_d,f_e,f_f,f_g,f_h,f_i,f_j,f_k,f_m,f_n,f_o FROM records "
                           "ORDER BY rec",
                           -1, &stmt, nullptr) != SQLITE_OK)
        die(QString::fromUtf8(sqlite3_errmsg(db)));
    for (auto _ : state) {
        qint64 sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 1; c <= 6; ++c)
                sum += sqlite3_column_bytes(stmt, c) + (sqlite3_column_blob(stmt, c) != nullptr);
            for (int c = 7; c <= 14; ++c)
                sum += sqlite3_column_int64(stmt, c);
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * Records);
}

void BM_ForEachRecord_Plain(benchmark::State &state)
{
    forEachRecord(state, files().plain, {});
}

void BM_RawScan_Plain(benchmark::State &state)
{
    rawScan(state, files().plain);
}

void BM_ForEachRecord_Protected(benchmark::State &state)
{
    forEachRecord(state, files().locked, Password);
}

void BM_RawScan_Protected(benchmark::State &state)
{
    rawScan(state, files().locked);
}

void writeField(benchmark::State &state, const QString &path, const QByteArray &password, const QByteArray &field)
{
    RecordDatabase db;
    if (!db.open(scratchCopy(path), password))
        die(db.errorString());
    int n = 0;
    for (auto _ : state) {
        n = n % Records + 1;
        const FieldValue value = field == "h" ? FieldValue::integer(n) : FieldValue::text("edited title");
        if (!db.write(n, field, value))
            die(db.errorString());
    }
}

// One immediate write, its own transaction, as an editor makes it.
void BM_WriteField_Integer(benchmark::State &state)
{
    writeField(state, files().plain, {}, "h");
}

void BM_WriteField_Text(benchmark::State &state)
{
    writeField(state, files().plain, {}, "a");
}

void BM_WriteField_ProtectedText(benchmark::State &state)
{
    writeField(state, files().locked, Password, "a");
}

// A number stays in the clear, but its record is opened and re-sealed all the same.
void BM_WriteField_ProtectedInteger(benchmark::State &state)
{
    writeField(state, files().locked, Password, "h");
}

// Structure checks of open(), including counting the records.
void BM_Open_Plain(benchmark::State &state)
{
    RecordDatabase db;
    for (auto _ : state) {
        if (!db.open(files().plain) || !db.close())
            die(db.errorString());
    }
}

// What a full page-by-page check at open would add.
void BM_QuickCheck(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(files().plain).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        die(QString::fromUtf8(sqlite3_errmsg(db)));
    for (auto _ : state) {
        if (sqlite3_exec(db, "PRAGMA quick_check", nullptr, nullptr, nullptr) != SQLITE_OK)
            die(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_close(db);
}

void BM_SetPassword(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        RecordDatabase db;
        if (!db.open(scratchCopy(files().plain)))
            die(db.errorString());
        state.ResumeTiming();
        if (!db.setPassword(Password))
            die(db.errorString());
    }
}

} // namespace

BENCHMARK(BM_ForEachRecord_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawScan_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForEachRecord_Protected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawScan_Protected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteField_Integer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteField_Text)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteField_ProtectedText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteField_ProtectedInteger)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Open_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetPassword)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
