// Setting, changing and removing the password of a collection of 100,000 records: the engine's
// setPassword alone, and the whole change as the settings panel runs it (checks, change, reopening),
// beside two references measured in the same run: deriving the key alone (Argon2id, interactive
// limits) and rewriting the whole file once with plain SQLite (VACUUM).

#include "access/passwordchange.h"
#include "store/initialdata.h"
#include "store/recorddatabase.h"
#include "support/benchbookmarks.h"
#include "widgets/sessionstate.h"

#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kRecords = 100000;
const QByteArray kPassword = "correct horse battery";

bool fillCollection(RecordDatabase &db)
{
    QString error;
    if (!writeFixedRecords(db, &error))
        return false;
    return appendBookmarks(db, kRecords, [](int n) {
        const QByteArray number = QByteArray::number(n);
        return BenchBookmark{"书签 Bookmark title number " + number,
                             "https://www.example.com/section/page" + number + ".html",
                             "sqbookmarktitlenumber" + number,
                             "1@5@9@",
                             9,
                             1 + n % 500};
    });
}

// The two starting files, made once: the collection unprotected and protected.
struct Fixture
{
    QTemporaryDir dir;
    QString plain;
    QString locked;
    bool ok = false;

    Fixture() : plain(dir.filePath(QStringLiteral("plain.ud"))), locked(dir.filePath(QStringLiteral("locked.ud")))
    {
        RecordDatabase db;
        ok = db.create(plain, collectionFields()) && fillCollection(db) && db.close() && QFile::copy(plain, locked) &&
             db.open(locked) && db.setPassword(kPassword) && db.close();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Times setPassword(to), or the panel's whole change when `whole` is set, on a fresh copy of `from`
// opened with `opener`.
void runChange(benchmark::State &state, const QString &from, const QByteArray &opener, const QByteArray &to,
               bool whole = false)
{
    if (!fixture().ok) {
        state.SkipWithError("could not build the collection");
        return;
    }
    const QString work = fixture().dir.filePath(QStringLiteral("work.ud"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(work);
        RecordDatabase db;
        if (!QFile::copy(from, work) || !db.open(work, opener)) {
            state.SkipWithError("could not open the copy");
            return;
        }
        SessionState session;
        session.CurrentPassword = opener;
        const PasswordChange::Request request(opener, to, to);
        QString error;
        state.ResumeTiming();
        const bool ok = whole ? PasswordChange::apply(session, db, request, &error) == PasswordChange::Outcome::Changed
                              : db.setPassword(to);
        if (!ok) {
            state.SkipWithError(qPrintable(whole ? error : db.errorString()));
            return;
        }
        state.PauseTiming();
        db.close();
        state.ResumeTiming();
    }
    state.counters["records"] = kRecords;
}

void BM_SetPassword(benchmark::State &state)
{
    runChange(state, fixture().plain, {}, kPassword);
}

void BM_ChangePassword(benchmark::State &state)
{
    runChange(state, fixture().locked, kPassword, "another password");
}

void BM_RemovePassword(benchmark::State &state)
{
    runChange(state, fixture().locked, kPassword, {});
}

void BM_PanelSetPassword(benchmark::State &state)
{
    runChange(state, fixture().plain, {}, kPassword, true);
}

void BM_PanelRemovePassword(benchmark::State &state)
{
    runChange(state, fixture().locked, kPassword, {}, true);
}

// Reference: the key derivation alone.
void BM_DeriveKey(benchmark::State &state)
{
    if (sodium_init() < 0) {
        state.SkipWithError("libsodium failed to start");
        return;
    }
    unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
    unsigned char salt[crypto_pwhash_SALTBYTES] = {};
    for (auto _ : state) {
        if (crypto_pwhash(key, sizeof key, kPassword.constData(), quint64(kPassword.size()), salt,
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                          crypto_pwhash_ALG_ARGON2ID13) != 0) {
            state.SkipWithError("out of memory");
            return;
        }
        benchmark::DoNotOptimize(key);
    }
    sodium_memzero(key, sizeof key);
}

// Reference: rewriting every page of the protected file once with plain SQLite.
void BM_VacuumReference(benchmark::State &state)
{
    const QString work = fixture().dir.filePath(QStringLiteral("vacuum.ud"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(work);
        sqlite3 *db = nullptr;
        const bool opened =
            QFile::copy(fixture().locked, work) &&
            sqlite3_open_v2(QFile::encodeName(work).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK;
        state.ResumeTiming();
        const bool ok =
            opened && sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
        state.PauseTiming();
        sqlite3_close_v2(db);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("VACUUM failed");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_VacuumReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SetPassword)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ChangePassword)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RemovePassword)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PanelSetPassword)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PanelRemovePassword)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
