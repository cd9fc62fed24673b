#include "search/searchmatch.h"
#include "search/searchresults.h"

#include <QTest>

#include <vector>

class TestSearchResults : public QObject
{
    Q_OBJECT

private slots:
    void children();
    void page_data();
    void page();
    void pagesOfMatches_data();
    void pagesOfMatches();
};

void TestSearchResults::children()
{
    QCOMPARE(SearchResults::Children({}), QList<QByteArray>{QByteArray()});
    QCOMPARE(SearchResults::Children({12, 7, 130}), (QList<QByteArray>{"", "12", "7", "130"}));
}

void TestSearchResults::page_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("firstIndex");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("hasPrevious");
    QTest::addColumn<bool>("hasNext");

    QTest::newRow("no results") << 0 << 0 << 0 << 0 << false << false;
    QTest::newRow("one result") << 1 << 0 << 0 << 1 << false << false;
    QTest::newRow("exactly 500") << 500 << 0 << 0 << 500 << false << false;
    QTest::newRow("501, first page") << 501 << 0 << 0 << 500 << false << true;
    QTest::newRow("501, second page") << 501 << 1 << 500 << 1 << true << false;
    QTest::newRow("1000, second page") << 1000 << 1 << 500 << 500 << true << false;
    QTest::newRow("1200, middle page") << 1200 << 1 << 500 << 500 << true << true;
    QTest::newRow("1200, last page") << 1200 << 2 << 1000 << 200 << true << false;
    QTest::newRow("beyond the end") << 10 << 1 << 500 << 0 << true << false;
}

void TestSearchResults::page()
{
    QFETCH(int, total);
    QFETCH(int, page);
    const SearchResults::Page shown = SearchResults::PageAt(total, page);
    QTEST(shown.firstIndex, "firstIndex");
    QTEST(shown.rows, "rows");
    QTEST(shown.hasPrevious, "hasPrevious");
    QTEST(shown.hasNext, "hasNext");
}

void TestSearchResults::pagesOfMatches_data()
{
    QTest::addColumn<int>("matches");
    QTest::newRow("500 matches") << 500;
    QTest::newRow("501 matches") << 501;
}

// Matching bookmarks go through to the pages in result order: the 501st result alone on page two.
void TestSearchResults::pagesOfMatches()
{
    QFETCH(int, matches);
    std::vector<EntryRecord> records(2);
    for (int k = 0; k < matches; ++k) {
        EntryRecord hit;
        hit.a = hit.d = "match " + QByteArray::number(k);
        hit.j = 1;
        EntryRecord miss = hit;
        miss.a = miss.d = "other";
        records.push_back(hit);
        records.push_back(miss);
    }
    const QList<int> results = MatchEntries(records, "match", SearchMode::Title, 1);
    QCOMPARE(results.size(), matches);
    const QList<QByteArray> children = SearchResults::Children(results);

    const SearchResults::Page first = SearchResults::PageAt(int(results.size()), 0);
    QCOMPARE(first.rows, 500);
    QCOMPARE(first.hasNext, matches > 500);
    QCOMPARE(children.at(first.firstIndex + 1), QByteArray("3"));
    QCOMPARE(children.at(first.firstIndex + first.rows), QByteArray::number(3 + 2 * 499));
    if (matches > 500) {
        const SearchResults::Page second = SearchResults::PageAt(int(results.size()), 1);
        QCOMPARE(second.rows, 1);
        QCOMPARE(children.at(second.firstIndex + 1), QByteArray::number(3 + 2 * 500));
    }
}

QTEST_GUILESS_MAIN(TestSearchResults)
#include "tst_searchresults.moc"
