// Icon-list costs with a collection of 20,000 bookmark pictures: the part of a save that runs on the
// UI thread (snapshot and hand-over), the writer's part, an edit right after a snapshot (when the list
// stops sharing its slot array), loading both files, and decoding a page of rows.
#include "artwork/artwork.h"
#include "store/iconlists.h"
#include "store/savefile.h"

#include <QCoreApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int IconCount = 20000;
constexpr int DistinctIcons = 500;

// Like a captured bookmark picture: the plain frame with a 16 x 16 site icon enlarged in its middle.
// The icon is a few flat colour blocks with a noisy edge, as favicons tend to be.
QImage syntheticIcon(int size, QRandomGenerator &random)
{
    QImage favicon(16, 16, QImage::Format_ARGB32);
    const QRgb colours[3] = {random.generate() | 0xff000000u, random.generate() | 0xff000000u, 0xffffffffu};
    const int split = 4 + int(random.bounded(8));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            favicon.setPixel(x, y, colours[(x + y < split + int(random.bounded(3))) ? 0 : (y > split ? 1 : 2)]);
    QImage icon = artwork::plainFrame(size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int side = size * 2 / 3;
    painter.drawImage(QRect((size - side) / 2, (size - side) / 2, side, side), favicon);
    painter.end();
    return icon.convertToFormat(QImage::Format_ARGB32);
}

IconListSnapshot syntheticList(int size)
{
    QRandomGenerator random(size);
    QList<QByteArray> distinct;
    for (int i = 0; i < DistinctIcons; ++i)
        distinct << artwork::png(syntheticIcon(size, random));
    IconListSnapshot list{QSize(size, size), {}};
    list.pngs << artwork::png(artwork::starFrame(size)) << artwork::png(artwork::plainFrame(size));
    for (int i = 2; i < IconCount; ++i)
        list.pngs << distinct.at(i % DistinctIcons);
    return list;
}

// A data folder holding both list files, made once.
struct Fixture
{
    QTemporaryDir dir;
    QString small = dir.filePath(QStringLiteral("small.ud"));
    QString large = dir.filePath(QStringLiteral("large.ud"));
    qint64 largeBytes = 0;
    qint64 smallBytes = 0;

    Fixture()
    {
        const QByteArray largeFile = IconList::writeWithHeader(syntheticList(IconLists::LargeSize));
        const QByteArray smallFile = IconList::writeWithHeader(syntheticList(IconLists::SmallSize));
        QString error;
        if (!saveToFile(large, largeFile, &error) || !saveToFile(small, smallFile, &error))
            qFatal("%s", qPrintable(error));
        largeBytes = largeFile.size();
        smallBytes = smallFile.size();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void loadInto(IconLists &lists, benchmark::State &state)
{
    if (!lists.load(fixture().small, fixture().large))
        state.SkipWithError(qPrintable(lists.errorString()));
}

void BM_SaveUiThreadPart(benchmark::State &state)
{
    IconLists lists;
    loadInto(lists, state);
    for (auto _ : state)
        benchmark::DoNotOptimize(lists.save());
    lists.waitForSaves(); // after the timed loop
}
BENCHMARK(BM_SaveUiThreadPart)->Unit(benchmark::kMicrosecond)->UseRealTime();

// An edit alone, and an edit made while a save's snapshot still shares the slot arrays.
void BM_EditSlot(benchmark::State &state)
{
    const bool snapshotPending = state.range(0) != 0;
    IconLists lists;
    loadInto(lists, state);
    const QByteArray large = artwork::png(artwork::plainFrame(44));
    const QByteArray small = artwork::png(artwork::plainFrame(26));
    for (auto _ : state) {
        state.PauseTiming();
        IconListSnapshot heldLarge;
        IconListSnapshot heldSmall;
        if (snapshotPending) {
            heldLarge = lists.largeList().snapshot();
            heldSmall = lists.smallList().snapshot();
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(lists.setBookmarkPicture(7, large, small));
        state.PauseTiming();
        heldLarge = {};
        heldSmall = {};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditSlot)->Arg(0)->Arg(1)->ArgName("snapshotPending")->Unit(benchmark::kMicrosecond);

void BM_SaveWorkerPart(benchmark::State &state)
{
    IconLists lists;
    loadInto(lists, state);
    for (auto _ : state) {
        lists.save();
        lists.waitForSaves();
    }
    state.SetBytesProcessed(state.iterations() * (fixture().largeBytes + fixture().smallBytes));
    state.counters["largeFileMB"] = double(fixture().largeBytes) / 1e6;
    state.counters["smallFileMB"] = double(fixture().smallBytes) / 1e6;
}
BENCHMARK(BM_SaveWorkerPart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Serialize(benchmark::State &state)
{
    IconLists lists;
    loadInto(lists, state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lists.largeList().writeWithHeader());
        benchmark::DoNotOptimize(lists.smallList().writeWithHeader());
    }
}
BENCHMARK(BM_Serialize)->Unit(benchmark::kMillisecond);

void BM_LoadBothLists(benchmark::State &state)
{
    for (auto _ : state) {
        IconLists lists;
        loadInto(lists, state);
        benchmark::DoNotOptimize(lists.largeList().count());
    }
}
BENCHMARK(BM_LoadBothLists)->Unit(benchmark::kMillisecond);

// Showing a page of 500 rows whose pictures are not cached yet.
void BM_DecodePage(benchmark::State &state)
{
    IconLists lists;
    loadInto(lists, state);
    int first = 2;
    for (auto _ : state) {
        for (int i = first; i < first + 500; ++i)
            benchmark::DoNotOptimize(lists.largeList().image(i));
        first = (first + 500) % (IconCount - 500);
    }
}
BENCHMARK(BM_DecodePage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
