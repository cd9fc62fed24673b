// Deleting a category together with 10,000 descendants: every record freed in one batch, the freed
// bookmarks' slots turned white and the recent-visits list purged.
#include "artwork/artwork.h"
#include "edit/categoryedits.h"
#include "store/collection.h"
#include "store/initialdata.h"
#include "store/recordlists.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Descendants = 10000;
constexpr int Pictures = 2000; // bookmarks with a picture slot of their own, unless a shape says none
constexpr int Visits = 1000;

// A data folder whose record 3 holds `subCategories` categories sharing the bookmarks between them
// (none: all bookmarks directly in 3), so that 3 has exactly 10,000 descendants. Built once per shape.
struct Template
{
    QTemporaryDir dir;

    Template(int subCategories, int pictures)
    {
        QString error;
        if (!createInitialDataFolder(dir.path(), &error))
            qFatal("%s", qPrintable(error));
        const DataFolder folder(dir.path());
        fillRecords(folder, subCategories, pictures);
        addPictures(folder, pictures);
    }

    static void fillRecords(const DataFolder &folder, int subCategories, int pictures)
    {
        RecordDatabase db;
        if (!db.open(folder.collectionPath()))
            qFatal("%s", qPrintable(db.errorString()));
        RecordDatabase::Transaction transaction(db);
        const auto text = [](const QByteArray &s) { return FieldValue::text(s); };
        const int top = db.addBlank();
        db.write(top, "a", text("Archive"));
        db.write(top, "g", FieldValue::integer(1));
        db.write(top, "e", text("1@"));
        db.write(1, "b", text("u3u"));
        QList<int> holders{top};
        QList<int> topList;
        for (int s = 0; s < subCategories; ++s) {
            const int n = db.addBlank();
            db.write(n, "a", text("Folder " + QByteArray::number(s)));
            db.write(n, "g", FieldValue::integer(top));
            db.write(n, "e", text("1@3@"));
            topList.append(n);
            holders.append(n);
        }
        QHash<int, QList<int>> lists;
        QByteArray visits;
        const int bookmarks = Descendants - subCategories;
        for (int i = 0; i < bookmarks; ++i) {
            const int holder = subCategories ? holders[1 + i % subCategories] : top;
            const int n = db.addBlank();
            db.write(n, "a", text("网页 Page " + QByteArray::number(i)));
            db.write(n, "b", text("https://example.com/" + QByteArray::number(i)));
            db.write(n, "g", FieldValue::integer(holder));
            db.write(n, "j", FieldValue::integer(i < pictures ? 2 + i : 1));
            lists[holder].append(n);
            if (i % (bookmarks / Visits) == 0)
                visits += QByteArray::number(n) + '*';
        }
        db.write(top, "b", text(RecordLists::uJoin(topList + lists.value(top))));
        for (int s = 1; s < holders.size(); ++s)
            db.write(holders[s], "b", text(RecordLists::uJoin(lists.value(holders[s]))));
        db.write(2, "d", text(visits + "0*"));
        if (!transaction.commit())
            qFatal("%s", qPrintable(db.errorString()));
        db.close();
    }

    static void addPictures(const DataFolder &folder, int pictures)
    {
        IconLists icons;
        icons.load(folder.smallListPath(), folder.largeListPath());
        QImage large(44, 44, QImage::Format_ARGB32);
        QImage small(26, 26, QImage::Format_ARGB32);
        for (int i = 0; i < pictures; ++i) {
            large.fill(QColor::fromRgb(i % 256, 128, 255 - i % 256));
            small.fill(QColor::fromRgb(i % 256, 128, 255 - i % 256));
            icons.setBookmarkPicture(0, artwork::png(large), artwork::png(small));
        }
        icons.save();
        icons.waitForSaves();
    }
};

// A fresh copy of a template, opened and loaded as the program does.
std::unique_ptr<Collection> freshCopy(const QString &from, QTemporaryDir &to)
{
    for (const QString &name : QDir(from).entryList(QDir::Files))
        QFile::copy(QDir(from).filePath(name), QDir(to.path()).filePath(name));
    auto collection = std::make_unique<Collection>(DataFolder(to.path()));
    if (!collection->open({}) || !collection->load([](int, int) {}))
        qFatal("%s", qPrintable(collection->errorString()));
    return collection;
}

void deleteTree(benchmark::State &state, Template &shape)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir copy;
        std::unique_ptr<Collection> collection = freshCopy(shape.dir.path(), copy);
        state.ResumeTiming();

        CategoryEdits edits(collection->writer(), collection->icons());
        if (edits.removeWithContents(3) != CategoryEdits::Deletion::Deleted)
            state.SkipWithError(qPrintable(edits.errorString()));

        state.PauseTiming();
        if (edits.freedCount() != Descendants + 1)
            state.SkipWithError("not every descendant was freed");
        collection->icons().waitForSaves();
        collection->database().close();
        collection.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = Descendants + 1;
}

void BM_DeleteCategoryNested(benchmark::State &state)
{
    static Template shape(100, Pictures); // 100 sub-categories of 99 bookmarks each
    deleteTree(state, shape);
}

void BM_DeleteCategoryFlat(benchmark::State &state)
{
    static Template shape(0, Pictures); // 10,000 bookmarks in the one category
    deleteTree(state, shape);
}

// The records alone: no slot to blank.
void BM_DeleteCategoryNestedNoPictures(benchmark::State &state)
{
    static Template shape(100, 0);
    deleteTree(state, shape);
}

} // namespace

BENCHMARK(BM_DeleteCategoryNested)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeleteCategoryFlat)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeleteCategoryNestedNoPictures)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
