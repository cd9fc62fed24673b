// Putting 100 held entries down into a category of 10,000 on the real sidebar window (offscreen):
// the records' batch (g, e and n of each entry, the category's list, the visit list back from its
// copy), then the refill of the page shown and its repaint. The two halves are measured alone too.
#include "app/ui_sidebarwindow.h"
#include "edit/pickup.h"
#include "edit/ui_clickmap.h"
#include "edit/ui_pickupcontrol.h"
#include "platform/platform.h"
#include "store/collection.h"
#include "store/recordlists.h"
#include "views/ui_bookmarkview.h"
#include "views/ui_sidebarviews.h"
#include "widgets/sessionstate.h"

#include "support/fakeplatform.h"
#include "support/testcollection.h"
#include "support/widgetbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int CategorySize = 10000;
constexpr int Held = 100;

// Root holds "Big" (10,000 bookmarks, shown at start) and "Source" (the 100 to move), with a visit
// list of 1,000 entries.
void writeRecords(TestCollection &collection, int *big, QList<int> *moving)
{
    *big = collection.addCategory(FixedRecords::Root, "Big");
    const int source = collection.addCategory(FixedRecords::Root, "Source");
    collection.setBool(*big, "o", true);
    collection.setBool(source, "o", true);
    const QList<int> inBig = collection.addBookmarks(*big, CategorySize, "Bookmark title number");
    *moving = collection.addBookmarks(source, Held, "Bookmark title number");
    QByteArray visits;
    for (int i = 0; i < 1000; ++i)
        visits += QByteArray::number(inBig[i * 7]) + '*';
    collection.setText(FixedRecords::NewItems, "d", visits + "0*");
    collection.setPath("1@" + QByteArray::number(*big) + '@');
    collection.close();
}

struct Setup
{
    TestCollection collection;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<SidebarWindow> window;
    int big = 0;
    QList<int> moving;
};

Setup *g_setup = nullptr;

bool prepare(Setup &s, QString *error)
{
    if (!s.collection.isValid()) {
        *error = s.collection.errorString();
        return false;
    }
    writeRecords(s.collection, &s.big, &s.moving);
    s.platform = std::make_unique<FakePlatform>(s.collection.programFolder());
    s.window = std::make_unique<SidebarWindow>(*s.platform);
    if (s.window->start().road != StartupDecision::Road::Load) {
        *error = QStringLiteral("the collection did not load");
        return false;
    }
    s.window->startCover()->hide();
    return true;
}

CollectionWriter &writer()
{
    return g_setup->window->collection()->writer();
}

// The 100 entries held on the records' side only.
void holdRecords()
{
    bool first = true;
    for (int n : g_setup->moving) {
        if (!Pickup::pickUp(writer(), n, first))
            std::abort();
        first = false;
    }
}

// The 100 entries held as a pick-up does it, with the line on the upper edge of the sixth row.
void holdOnScreen()
{
    PickupControl *pickup = g_setup->window->clickMap()->pickup();
    bool first = true;
    for (int n : g_setup->moving) {
        if (!Pickup::pickUp(writer(), n, first))
            std::abort();
        pickup->showPickedUp(n, first);
        first = false;
    }
    const int rowHeight = g_setup->window->state().RowHeight;
    g_setup->window->views()->bookmarks()->hoverAt(QPoint(100, 5 * rowHeight + 5));
}

void BM_PutDownOnScreen(benchmark::State &state)
{
    PickupControl *pickup = g_setup->window->clickMap()->pickup();
    for (auto _ : state) {
        state.PauseTiming();
        holdOnScreen();
        state.ResumeTiming();
        pickup->putDown();
        g_setup->window->repaint();
    }
    if (g_setup->window->state().PickupPending)
        state.SkipWithError("the entries were not put down");
    state.counters["entries"] =
        RecordLists::uCount(g_setup->window->collection()->record(g_setup->big).addressOrChildren);
}

void BM_PutDownRecordsOnly(benchmark::State &state)
{
    const QByteArray path = "1@" + QByteArray::number(g_setup->big) + '@';
    const int anchor =
        RecordLists::childNumbers(g_setup->window->collection()->record(g_setup->big).addressOrChildren).at(5000);
    for (auto _ : state) {
        state.PauseTiming();
        holdRecords();
        state.ResumeTiming();
        if (!Pickup::putDown(writer(), g_setup->big, g_setup->moving, path, anchor))
            state.SkipWithError("the put-down failed");
    }
}

void BM_RefillPage(benchmark::State &state)
{
    BookmarkView *bookmarks = g_setup->window->views()->bookmarks();
    for (auto _ : state) {
        bookmarks->clearRows();
        bookmarks->RefillBookmarkList();
        bookmarks->FitBookmarkList();
        g_setup->window->repaint();
    }
    state.counters["rows"] = bookmarks->rowCount();
}

} // namespace

BENCHMARK(BM_PutDownRecordsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefillPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutDownOnScreen)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv, "bench_putdown", &prepare, g_setup);
}
