// The bookmark list's budget: a page of 500 rows with icons appears within 30 ms. Measured on the
// real sidebar window (offscreen): a refill of the page shown, and entering a category whose page
// has never been shown (its icons not yet decoded), each ending with a synchronous repaint of the
// window. The reference builds the same rows' data without any widget.

#include "app/ui_sidebarwindow.h"
#include "artwork/artwork.h"
#include "platform/platform.h"
#include "store/collection.h"
#include "store/iconlist.h"
#include "store/recordlists.h"
#include "store/savefile.h"
#include "views/ui_bookmarklist.h"
#include "views/ui_bookmarkpanel.h"
#include "views/ui_bookmarkview.h"
#include "views/ui_categorynavigator.h"
#include "views/ui_pathpanel.h"
#include "views/ui_sidebarviews.h"

#include "support/fakeplatform.h"
#include "support/testcollection.h"
#include "support/widgetbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kCategories = 20;
constexpr int kPerCategory = 500;

QImage picture(int size, int i)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 160, 230));
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(i % 1000));
    return image;
}

bool writeIcons(const DataFolder &folder, int count, QString *error)
{
    IconList large, small;
    large.create(44);
    small.create(26);
    large.addImage(artwork::starFrame(44));
    small.addImage(artwork::starFrame(26));
    large.addImage(artwork::plainFrame(44));
    small.addImage(artwork::plainFrame(26));
    for (int i = 0; i < count; ++i) {
        large.addImage(picture(44, i));
        small.addImage(picture(26, i));
    }
    return saveToFile(folder.largeListPath(), large.writeWithHeader(), error) &&
           saveToFile(folder.smallListPath(), small.writeWithHeader(), error);
}

// Categories 3.. in the root, each with 500 bookmarks that have pictures of their own; all in large mode.
QList<int> writeRecords(TestCollection &collection)
{
    QList<int> categories;
    int image = 2;
    for (int c = 0; c < kCategories; ++c) {
        const int category = collection.addCategory(FixedRecords::Root, "Category " + QByteArray::number(c));
        collection.setBool(category, "o", true);
        collection.addBookmarks(category, kPerCategory, "Bookmark title of a long list, number", image);
        image += kPerCategory;
        categories.append(category);
    }
    collection.setBool(FixedRecords::Root, "o", true);
    collection.setPath("1@" + QByteArray::number(categories.first()) + '@');
    collection.close();
    return categories;
}

struct Setup
{
    TestCollection collection;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<SidebarWindow> window;
    QList<int> categories;
};

Setup *g_setup = nullptr;

bool prepare(Setup &s, QString *error)
{
    if (!s.collection.isValid()) {
        *error = s.collection.errorString();
        return false;
    }
    if (!writeIcons(s.collection.folder(), kCategories * kPerCategory, error))
        return false;
    s.categories = writeRecords(s.collection);
    s.platform = std::make_unique<FakePlatform>(s.collection.programFolder());
    s.window = std::make_unique<SidebarWindow>(*s.platform);
    if (s.window->start().road != StartupDecision::Road::Load) {
        *error = QStringLiteral("the collection did not load");
        return false;
    }
    // As one second after the load: the start cover no longer hides the lists.
    s.window->startCover()->hide();
    return true;
}

SidebarViews *views()
{
    return g_setup->window->views();
}

void showWindow()
{
    // Paint now, as the window system would before the user sees the page.
    g_setup->window->repaint();
}

// Refill of the page shown (icons already decoded once), then the repaint.
void BM_RefillPage500(benchmark::State &state)
{
    BookmarkView *bookmarks = views()->bookmarks();
    for (auto _ : state) {
        bookmarks->clearRows();
        bookmarks->RefillBookmarkList();
        showWindow();
    }
    state.counters["rows"] = bookmarks->rowCount();
    state.counters["painted"] = views()->bookmarkPanel()->list()->paintedRows();
}

// Entering a category never shown before: its visible icons are decoded on the way.
void BM_EnterCategoryColdIcons(benchmark::State &state)
{
    CategoryNavigator *navigator = views()->navigator();
    int next = 1; // category 0 is shown at start
    for (auto _ : state) {
        state.PauseTiming();
        views()->pathPanel()->hoverAt(5);
        navigator->GoUpToCategory();
        const int category = g_setup->categories[next++ % kCategories];
        const QString name = QString::fromUtf8(g_setup->window->collection()->record(category).title);
        state.ResumeTiming();
        navigator->EnterCategory(name, category);
        showWindow();
    }
    state.counters["rows"] = views()->bookmarks()->rowCount();
}

// The same rows' data without widgets: the category's list split and 500 titles and images read.
void BM_RowsDataOnly(benchmark::State &state)
{
    const Collection *collection = g_setup->window->collection();
    const int category = g_setup->categories.first();
    for (auto _ : state) {
        const QList<int> children = RecordLists::childNumbers(collection->record(category).addressOrChildren);
        QList<BookmarkList::Row> rows;
        rows.reserve(children.size());
        for (int n : children) {
            const EntryRecord &r = collection->record(n);
            rows.append({n, r.imageIndex, QString::fromUtf8(r.title)});
        }
        benchmark::DoNotOptimize(rows.data());
    }
}

} // namespace

BENCHMARK(BM_RowsDataOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefillPage500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterCategoryColdIcons)->Unit(benchmark::kMillisecond)->Iterations(kCategories - 1);

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv, "bench_views", &prepare, g_setup);
}
