// Putting 100 held entries down into a category of 10,000 on the real sidebar window (offscreen):
// the records' batch (g, e and n of each entry, the category's list, the visit list back from its
// copy), then the refill of the page shown and its repaint. The two halves are measured alone too.
#include "app/ui_sidebarwindow.h"
#include "edit/pickup.h"
#include "edit/ui_clickmap.h"
#include "edit/ui_pickupcontrol.h"
#include "platform/platform.h"
#include "store/collection.h"
#include "store/initialdata.h"
#include "store/recordlists.h"
#include "views/ui_bookmarkview.h"
#include "views/ui_sidebarviews.h"
#include "widgets/sessionstate.h"

#include "support/benchplatform.h"
#include "support/widgetbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int CategorySize = 10000;
constexpr int Held = 100;

// Adds `count` bookmarks to `holder` (at location `path`); returns their numbers.
QList<int> addBookmarks(RecordDatabase &db, int holder, const QByteArray &path, int count)
{
    QList<int> numbers;
    for (int i = 0; i < count; ++i) {
        const int n = db.addBlank();
        db.write(n, "a", FieldValue::text("Bookmark title number " + QByteArray::number(n)));
        db.write(n, "b", FieldValue::text("http://example.com/" + QByteArray::number(n)));
        db.write(n, "e", FieldValue::text(path));
        db.write(n, "g", FieldValue::integer(holder));
        db.write(n, "j", FieldValue::integer(1));
        numbers.append(n);
    }
    db.write(holder, "b", FieldValue::text(RecordLists::uJoin(numbers)));
    return numbers;
}

int addCategory(RecordDatabase &db, const QByteArray &name)
{
    const int n = db.addBlank();
    db.write(n, "a", FieldValue::text(name));
    db.write(n, "e", FieldValue::text("1@"));
    db.write(n, "g", FieldValue::integer(1));
    db.write(n, "o", FieldValue::logical(true));
    return n;
}

// Root holds "Big" (10,000 bookmarks, shown at start) and "Source" (the 100 to move), with a visit
// list of 1,000 entries.
bool writeRecords(const DataFolder &folder, int *big, QList<int> *moving, QString *error)
{
    RecordDatabase db;
    if (!db.open(folder.collectionPath())) {
        *error = db.errorString();
        return false;
    }
    RecordDatabase::Transaction transaction(db);
    *big = addCategory(db, "Big");
    const int source = addCategory(db, "Source");
    const QList<int> inBig = addBookmarks(db, *big, "1@" + QByteArray::number(*big) + '@', CategorySize);
    *moving = addBookmarks(db, source, "1@" + QByteArray::number(source) + '@', Held);
    QByteArray visits;
    for (int i = 0; i < 1000; ++i)
        visits += QByteArray::number(inBig[i * 7]) + '*';
    db.write(2, "d", FieldValue::text(visits + "0*"));
    db.write(1, "b", FieldValue::text(RecordLists::uJoin({*big, source})));
    db.write(1, "e", FieldValue::text("1@" + QByteArray::number(*big) + '@'));
    if (!transaction.commit() || !db.close()) {
        *error = db.errorString();
        return false;
    }
    return true;
}

struct Setup
{
    QTemporaryDir dir;
    std::unique_ptr<BenchPlatform> platform;
    std::unique_ptr<SidebarWindow> window;
    int big = 0;
    QList<int> moving;
};

Setup *g_setup = nullptr;

bool prepare(Setup &s, QString *error)
{
    const DataFolder folder = DataFolder::ofProgramFolder(s.dir.path());
    if (!createInitialDataFolder(folder.dir(), error) || !writeRecords(folder, &s.big, &s.moving, error))
        return false;
    s.platform = std::make_unique<BenchPlatform>(s.dir.path());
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
