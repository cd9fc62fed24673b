// Importing a browser's bookmark file: 10,000, 50,000 and 100,000 bookmarks in 100 folders, parsed and
// added to an open collection as the sidebar and yendra-data do it. Time per bookmark stays flat as
// the file grows: the import is linear. A flat list without folders is parsed beside it, where a
// reader that let the unclosed <DT> and <p> tags nest would grow with the square of the list.
#include "store/collection.h"
#include "store/initialdata.h"
#include "transfer/netscapefile.h"
#include "transfer/netscapeimport.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int FolderCount = 100;

// A file as Chromium writes it: the bookmarks bar holding 100 folders of equal share.
QByteArray bookmarkFile(int bookmarks, int folders)
{
    QByteArray out = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<!-- This is an automatically generated file.\n"
                     "     It will be read and overwritten.\n     DO NOT EDIT! -->\n"
                     "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                     "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
    out.reserve(qsizetype(bookmarks) * 130);
    for (int f = 0; f < qMax(folders, 1); ++f) {
        if (folders > 0)
            out += "    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000000\">分类 Folder " +
                   QByteArray::number(f) + "</H3>\n    <DL><p>\n";
        const int count = folders > 0 ? bookmarks / folders : bookmarks;
        for (int i = 0; i < count; ++i)
            out += "        <DT><A HREF=\"https://www.example.com/some/path/" + QByteArray::number(f) + '/' +
                   QByteArray::number(i) + "?a=1&amp;b=2\" ADD_DATE=\"1700000000\">网页标题 Page &amp; title " +
                   QByteArray::number(i) + "</A>\n";
        if (folders > 0)
            out += "    </DL><p>\n";
    }
    out += "</DL><p>\n";
    return out;
}

void BM_ImportFile(benchmark::State &state)
{
    const int bookmarks = int(state.range(0));
    const QByteArray file = bookmarkFile(bookmarks, FolderCount);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir scratch;
        const DataFolder folder(scratch.filePath(QStringLiteral("data")));
        QString error;
        Collection collection(folder);
        if (!createInitialDataFolder(folder.dir(), &error) || !collection.open({}) || !collection.load({}))
            qFatal("cannot make the collection: %s %s", qPrintable(error), qPrintable(collection.errorString()));
        state.ResumeTiming();

        std::vector<NetscapeItem> items;
        if (!NetscapeFile::parse(file, &items, &error))
            qFatal("%s", qPrintable(error));
        const std::vector<int> images = NetscapeImport::addPictures(collection.icons(), items);
        if (NetscapeImport::appendCategory(collection.writer(), "bookmarks", items, images, &error) == 0)
            qFatal("%s", qPrintable(error));
        benchmark::DoNotOptimize(collection.table());
    }
    state.counters["bookmarks"] = bookmarks;
    state.counters["per_bookmark"] =
        benchmark::Counter(bookmarks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseFile(benchmark::State &state)
{
    const int bookmarks = int(state.range(0));
    const QByteArray file = bookmarkFile(bookmarks, int(state.range(1)));
    for (auto _ : state) {
        std::vector<NetscapeItem> items;
        QString error;
        if (!NetscapeFile::parse(file, &items, &error))
            qFatal("%s", qPrintable(error));
        benchmark::DoNotOptimize(items);
    }
    state.counters["per_bookmark"] =
        benchmark::Counter(bookmarks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ParseFile)
    ->ArgsProduct({{10000, 50000, 100000}, {FolderCount, 0}})
    ->ArgNames({"bookmarks", "folders"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_ImportFile)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(100000)
    ->ArgName("bookmarks")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK_MAIN();
