#include "search/searchmatch.h"
#include "views/paging.h"

#include <QTest>

#include <vector>

class TestSearchResults : public QObject
{
    Q_OBJECT

private slots:
    void pagesOfMatches_data();
    void pagesOfMatches();
};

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
        hit.title = hit.searchKey = "match " + QByteArray::number(k);
        hit.imageIndex = 1;
        EntryRecord miss = hit;
        miss.title = miss.searchKey = "other";
        records.push_back(hit);
        records.push_back(miss);
    }
    const QList<int> results = MatchEntries(records, "match", SearchMode::Title, 1);
    QCOMPARE(results.size(), matches);
    const Paging::Page first = Paging::page(int(results.size()), 0);
    QCOMPARE(first.rows, 500);
    QCOMPARE(first.hasNext, matches > 500);
    QCOMPARE(results.at(first.first), 3);
    QCOMPARE(results.at(first.first + first.rows - 1), 3 + 2 * 499);
    if (matches > 500) {
        const Paging::Page second = Paging::page(int(results.size()), 1);
        QCOMPARE(second.rows, 1);
        QCOMPARE(results.at(second.first), 3 + 2 * 500);
    }
}

QTEST_GUILESS_MAIN(TestSearchResults)
#include "tst_searchresults.moc"
