// Backup and restore of a data folder with 100,000 records and 20,000 icons, against zlib's own
// compress and uncompress of the same bytes in the same run.
#include "artwork/artwork.h"
#include "store/datafolder.h"
#include "store/iconlist.h"
#include "store/initialdata.h"
#include "store/recorddatabase.h"
#include "store/savefile.h"
#include "support/benchbookmarks.h"
#include "transfer/backupfile.h"
#include "transfer/backuppieces.h"
#include "transfer/backuprestore.h"

#include <QDir>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

constexpr int RecordCount = 100000;
constexpr int IconCount = 20000;

// A bookmark picture: the plain frame with a small two-colour site icon in its middle, every one different.
QByteArray icon(int size, QRandomGenerator &random)
{
    QImage picture = artwork::plainFrame(size).convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&picture);
    const int side = size * 2 / 3;
    const QRect area((size - side) / 2, (size - side) / 2, side, side);
    painter.fillRect(area, QColor::fromRgb(random.generate()));
    painter.fillRect(area.adjusted(0, int(random.bounded(side)), 0, 0), QColor::fromRgb(random.generate()));
    painter.end();
    return artwork::png(picture);
}

QByteArray iconList(int size)
{
    QRandomGenerator random(size);
    IconListSnapshot list{QSize(size, size), {}};
    list.pngs << artwork::png(artwork::starFrame(size)) << artwork::png(artwork::plainFrame(size));
    for (int i = 2; i < IconCount; ++i)
        list.pngs << icon(size, random);
    return IconList::writeWithHeader(list);
}

struct Fixture
{
    QTemporaryDir dir;
    DataFolder folder{dir.filePath(QStringLiteral("data"))};
    DataFolder target{dir.filePath(QStringLiteral("target"))};
    QString backup = dir.filePath(QStringLiteral("bak.u"));
    QByteArray body; // the four files as backed up, before packing
    qint64 folderBytes = 0;

    Fixture()
    {
        QString error;
        if (!createInitialDataFolder(folder.dir(), &error) || !createInitialDataFolder(target.dir(), &error))
            qFatal("%s", qPrintable(error));
        RecordDatabase db;
        if (!db.open(folder.collectionPath()))
            qFatal("%s", qPrintable(db.errorString()));
        if (!appendBookmarks(db, RecordCount, [](int n) { return numberedPage(n, "1@", 1, n % IconCount); }))
            qFatal("%s", qPrintable(db.errorString()));
        db.close();
        if (!saveToFile(folder.largeListPath(), iconList(44), &error) ||
            !saveToFile(folder.smallListPath(), iconList(26), &error))
            qFatal("%s", qPrintable(error));
        QList<QByteArray> pieces;
        if (!BackupFile::readDataFolder(folder, &pieces, &error))
            qFatal("%s", qPrintable(error));
        body = BackupPieces::encode(pieces);
        for (const QByteArray &piece : pieces)
            folderBytes += piece.size();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void report(benchmark::State &state, qint64 bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// Reading the four files, checking them (the whole collection is loaded), packing, writing, and reading
// back to compare.
void BM_Backup(benchmark::State &state)
{
    Fixture &f = fixture();
    QString error;
    for (auto _ : state) {
        if (!BackupFile::backUp(f.folder, {}, f.backup, &error))
            state.SkipWithError(qPrintable(error));
    }
    report(state, f.folderBytes);
    state.counters["folder_MB"] = double(f.folderBytes) / 1e6;
    state.counters["backup_MB"] = double(QFileInfo(f.backup).size()) / 1e6;
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading and unpacking the backup, staging and checking the files, and renaming them into place.
void BM_Restore(benchmark::State &state)
{
    Fixture &f = fixture();
    QString error;
    if (!QFileInfo::exists(f.backup) && !BackupFile::backUp(f.folder, {}, f.backup, &error))
        state.SkipWithError(qPrintable(error));
    for (auto _ : state) {
        QList<QByteArray> pieces;
        BackupRestore restore(f.target);
        if (BackupFile::read(f.backup, &pieces, &error) != BackupFile::ReadResult::Read ||
            restore.stage(pieces, {}) != BackupRestore::Outcome::Done ||
            restore.commit() != BackupRestore::Outcome::Done)
            state.SkipWithError(qPrintable(error + restore.errorString()));
    }
    report(state, f.folderBytes);
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: zlib's compress2 at level 6 of the same bytes, in memory.
void BM_ZlibCompress(benchmark::State &state)
{
    Fixture &f = fixture();
    QByteArray out(qsizetype(compressBound(uLong(f.body.size()))), Qt::Uninitialized);
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(f.body.constData()),
                  uLong(f.body.size()), 6);
        benchmark::DoNotOptimize(size);
    }
    report(state, f.folderBytes);
}
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference for unpacking: zlib's uncompress of that stream.
void BM_ZlibUncompress(benchmark::State &state)
{
    Fixture &f = fixture();
    uLongf packedSize = compressBound(uLong(f.body.size()));
    QByteArray packed(qsizetype(packedSize), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef *>(f.body.constData()), uLong(f.body.size()), 6);
    QByteArray out(f.body.size(), Qt::Uninitialized);
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        uncompress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(packed.constData()),
                   packedSize);
        benchmark::DoNotOptimize(size);
    }
    report(state, f.folderBytes);
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
