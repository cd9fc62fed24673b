#include "views/paging.h"

#include <QTest>

using Paging::Page;
Q_DECLARE_METATYPE(Paging::Page)

class TestPaging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageOfPosition_data();
    void pageOfPosition();
    void turningPages_data();
    void turningPages();
    void listTopFollowsPathAndScroll_data();
    void listTopFollowsPathAndScroll();
    void hoverRowMatchesListPlace_data();
    void hoverRowMatchesListPlace();
    void insertionLineEdges_data();
    void insertionLineEdges();
    void popupHeights_data();
    void popupHeights();
};

Page makePage(int index, int total, int first, int rows, bool previous, bool next)
{
    Page p;
    p.index = index;
    p.total = total;
    p.first = first;
    p.rows = rows;
    p.hasPrevious = previous;
    p.hasNext = next;
    return p;
}

// The page a category opens at, from its entry count and remembered position h.
void TestPaging::pageOfPosition_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("h");
    QTest::addColumn<Page>("page");
    QTest::addColumn<int>("position");

    QTest::newRow("empty category") << 0 << 0 << makePage(0, 0, 0, 0, false, false) << 0;
    QTest::newRow("exactly 500: one page") << 500 << 499 << makePage(0, 500, 0, 500, false, false) << 499;
    QTest::newRow("501: a next page") << 501 << 0 << makePage(0, 501, 0, 500, false, true) << 0;
    QTest::newRow("501 at 500: the page of one") << 501 << 500 << makePage(1, 501, 500, 1, true, false) << 0;
    QTest::newRow("1200 at 1120: third page, row 120")
        << 1200 << 1120 << makePage(2, 1200, 1000, 200, true, false) << 120;
    QTest::newRow("1200 at 1000: third page, first row")
        << 1200 << 1000 << makePage(2, 1200, 1000, 200, true, false) << 0;
    QTest::newRow("1200 at 999: second page, last row")
        << 1200 << 999 << makePage(1, 1200, 500, 500, true, true) << 499;
    QTest::newRow("position beyond the end: empty page")
        << 1200 << 2600 << makePage(5, 1200, 2500, 0, true, false) << 100;
    QTest::newRow("negative position counts as 0") << 10 << -3 << makePage(0, 10, 0, 10, false, false) << 0;
}

void TestPaging::pageOfPosition()
{
    QFETCH(int, total);
    QFETCH(int, h);
    QFETCH(Page, page);
    QFETCH(int, position);

    const Page got = Paging::pageOf(total, h);
    QCOMPARE(got.index, page.index);
    QCOMPARE(got.first, page.first);
    QCOMPARE(got.rows, page.rows);
    QCOMPARE(got.hasPrevious, page.hasPrevious);
    QCOMPARE(got.hasNext, page.hasNext);
    QCOMPARE(Paging::positionOnPage(h), position);
    if (h >= 0)
        QCOMPARE(Paging::remembered(got.index, position), h);
}

// Where the page labels lead: forward one page; back one page, but from an empty page beyond the
// end straight back to the last page that holds entries.
void TestPaging::turningPages_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("previous");

    QTest::newRow("second page back to first") << 1200 << 1 << 0;
    QTest::newRow("third page back to second") << 1200 << 2 << 1;
    QTest::newRow("far beyond the end back to the last page") << 1200 << 5 << 2;
    QTest::newRow("just beyond the end") << 1000 << 2 << 1;
    QTest::newRow("everything deleted") << 0 << 3 << 0;
    QTest::newRow("first page stays") << 1200 << 0 << 0;
}

void TestPaging::turningPages()
{
    QFETCH(int, total);
    QFETCH(int, current);
    QFETCH(int, previous);

    QCOMPARE(Paging::previousPageIndex(total, current), previous);
    const Page back = Paging::page(total, previous);
    if (total > 0)
        QVERIFY2(back.rows > 0, "the previous page always shows entries");
}

void TestPaging::listTopFollowsPathAndScroll_data()
{
    QTest::addColumn<int>("pathRows");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("top");

    // One pixel above the bookmark area at position 0; one row higher per step.
    QTest::newRow("root, top") << 0 << 0 << 45 << 201;
    QTest::newRow("two path rows, top") << 2 << 0 << 45 << 243;
    QTest::newRow("two path rows, row 120 large") << 2 << 120 << 45 << 243 - 5400;
    QTest::newRow("one path row, row 7 small") << 1 << 7 << 27 << 222 - 189;
}

void TestPaging::listTopFollowsPathAndScroll()
{
    QFETCH(int, pathRows);
    QFETCH(int, position);
    QFETCH(int, rowHeight);
    QFETCH(int, top);

    QCOMPARE(Paging::listTop(pathRows, position, rowHeight), top);
    QCOMPARE(Paging::pathRowsFromBarTop(Paging::categoryBarTop(pathRows)), pathRows);
    QCOMPARE(Paging::bookmarkAreaTop(pathRows) - 1 - position * rowHeight, top);
}

void TestPaging::hoverRowMatchesListPlace_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("listOffset"); // the list's top above the area: 1 in a category, 2 in a temporary view
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("pointerTop");

    QTest::newRow("first row, large") << 10 << 45 << 0 << 1 << 0 << 203;
    QTest::newRow("last pixel of first row") << 44 << 45 << 0 << 1 << 0 << 203;
    QTest::newRow("second row") << 45 << 45 << 0 << 1 << 1 << 248;
    QTest::newRow("scrolled by 3") << 100 << 45 << 3 << 1 << 5 << 293;
    QTest::newRow("small rows, scrolled by 10") << 30 << 27 << 10 << 1 << 11 << 230;
    QTest::newRow("temporary view list") << 30 << 27 << 4 << 2 << 5 << 230;
}

void TestPaging::hoverRowMatchesListPlace()
{
    QFETCH(int, y);
    QFETCH(int, rowHeight);
    QFETCH(int, position);
    QFETCH(int, listOffset);
    QFETCH(int, row);
    QFETCH(int, pointerTop);

    const int areaTop = Paging::bookmarkAreaTop(0);
    const int listTop = areaTop - listOffset - position * rowHeight;
    QCOMPARE(Paging::hoverRow(y, rowHeight, areaTop, listTop), row);
    QCOMPARE(Paging::hoverPointerTop(y, rowHeight, areaTop), pointerTop);
}

void TestPaging::insertionLineEdges_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("top");

    const int t = Paging::bookmarkAreaTop(0);
    QTest::newRow("10 below a row's top: upper edge") << 45 + 10 << 45 << t + 45;
    QTest::newRow("22 below: still upper edge") << 45 + 22 << 45 << t + 45;
    QTest::newRow("23 below: lower edge") << 45 + 23 << 45 << t + 90;
    QTest::newRow("30 below in large mode: lower edge") << 45 + 30 << 45 << t + 90;
    QTest::newRow("small mode, 24 below: lower edge") << 27 + 24 << 27 << t + 54;
}

void TestPaging::insertionLineEdges()
{
    QFETCH(int, y);
    QFETCH(int, rowHeight);
    QFETCH(int, top);
    QCOMPARE(Paging::insertionLineTop(y, rowHeight, Paging::bookmarkAreaTop(0)), top);
}

void TestPaging::popupHeights_data()
{
    QTest::addColumn<bool>("pending");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("height");

    QTest::newRow("3 held, large") << true << 3 << 45 << 138;
    QTest::newRow("3 held, small") << true << 3 << 27 << 84;
    QTest::newRow("nothing held, large") << false << 0 << 45 << 45;
    QTest::newRow("nothing held, small") << false << 0 << 27 << 27;
}

void TestPaging::popupHeights()
{
    QFETCH(bool, pending);
    QFETCH(int, rows);
    QFETCH(int, rowHeight);
    QFETCH(int, height);
    QCOMPARE(Paging::popupHeight(pending, rows, rowHeight), height);
}

QTEST_GUILESS_MAIN(TestPaging)
#include "tst_paging.moc"
