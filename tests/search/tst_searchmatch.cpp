#include "search/searchkey.h"
#include "search/searchmatch.h"

#include <QTest>

#include <vector>

Q_DECLARE_METATYPE(SearchMode)

namespace {

EntryRecord category(const char *title, const char *children = "u")
{
    EntryRecord record;
    record.title = title;
    record.addressOrChildren = children;
    record.searchKey = MakeSearchKey(record.title);
    record.imageIndex = 0;
    return record;
}

EntryRecord bookmark(const char *title, const char *address)
{
    EntryRecord record;
    record.title = title;
    record.addressOrChildren = address;
    record.searchKey = MakeSearchKey(record.title);
    record.imageIndex = 7;
    return record;
}

EntryRecord pickedUp(EntryRecord record)
{
    record.pickedUp = true;
    return record;
}

EntryRecord freed(EntryRecord record)
{
    record.isFree = true;
    return record;
}

// A small collection holding every kind of record the search must tell apart.
std::vector<EntryRecord> fixture()
{
    return {
        category("我的收藏", "u3u7u10u13u"),                       // 1 root, never searched
        category("bd bd", "u4u"),                                  // 2 lists, never searched
        category("百度工具"),                                      // 3 key bdgj
        bookmark("百度", "https://www.baidu.com/"),                // 4 key bd
        bookmark("BD tools", "http://bdtools.example/"),           // 5
        bookmark("News", "https://news.example/BD"),               // 6
        category("Books"),                                         // 7
        pickedUp(bookmark("百度网盘", "https://pan.bd.example/")), // 8
        freed(bookmark("bd old", "http://bd.old.example/")),       // 9 free, text left
        category("北斗"),                                          // 10 key bd
        bookmark("安全", "https://safe.example/"),                 // 11 key q
        bookmark("Android", "https://android.example/"),           // 12
        category("Tabs", "u4u5u"),                                 // 13
        bookmark("ＢＤ站", "https://fullwidth.example/"),          // 14 key BDz
        freed(bookmark("", "")),                                   // 15 free, blanked
    };
}

} // namespace

class TestSearchMatch : public QObject
{
    Q_OBJECT

private slots:
    void plainQuery_data();
    void plainQuery();
    void contains_data();
    void contains();
    void containsAgreesWithPlainScan();
    void matching_data();
    void matching();
    void manyResultsKeepOrder();
};

void TestSearchMatch::plainQuery_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<bool>("plain");

    QTest::newRow("letters") << QByteArray("bd") << true;
    QTest::newRow("space and tilde") << QByteArray(" ~") << true;
    QTest::newRow("tab") << QByteArray("a\tb") << false;
    QTest::newRow("delete") << QByteArray("a\x7F") << false;
    QTest::newRow("hanzi") << QByteArray("百") << false;
    QTest::newRow("full-width letters") << QByteArray("ｂｄ") << false;
}

void TestSearchMatch::plainQuery()
{
    QFETCH(QByteArray, query);
    QFETCH(bool, plain);
    QCOMPARE(IsPlainQuery(query), plain);
}

void TestSearchMatch::contains_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<bool>("found");

    const auto row = [](const char *name, const char *field, const char *query, bool found) {
        QTest::newRow(name) << QByteArray(field) << QByteArray(query) << found;
    };
    row("exact", "hello", "hello", true);
    row("upper field, lower query", "HELLO", "ell", true);
    row("lower field, upper query", "hello", "ELL", true);
    row("mixed case", "BaIdU", "bAiDu", true);
    row("at the start", "abc", "ab", true);
    row("at the end", "xyz", "yz", true);
    row("after a partial match", "aab", "ab", true);
    row("after a partial case-folded match", "AAAB", "aab", true);
    row("query longer than field", "ab", "abc", false);
    row("cut off at the end", "xy", "yz", false);
    row("empty field", "", "a", false);
    row("empty query", "abc", "", false);
    row("brackets are not letters", "[x]", "{x}", false);
    row("at sign is not a letter", "a@b", "a`b", false);
    row("spaces are not trimmed", "ab", "ab ", false);
    row("no case folding beyond ASCII", "CAFÉ", "café", false);
    row("hanzi", "百度工具", "度工", true);
    row("digit first", "Route 66", "6", true);
    row("query starting inside a character", "百", "\x99\xBE", false);
    row("non-letter first byte after a miss", "1x1y", "1Y", true);
    // Fields of eight bytes and more are scanned a word at a time, the last word overlapping.
    row("in the second word", "0123456789abcdef", "9AB", true);
    row("across two words", "01234567xyz", "67X", true);
    row("only in the overlapping last word", "0123456789xy", "XY", true);
    row("at the very end of a word-sized field", "abcdefgh", "GH", true);
    row("first byte too near the end", "abcdefghijklmnop", "pq", false);
    row("many false starts", "aaaaaaaaaaaaaaab", "AB", true);
    row("many false starts, no match", "aaaaaaaaaaaaaaaa", "ab", false);
    row("hanzi in a long field", "搜索百度新闻", "度新", true);
    row("capital of a non-letter is no match", "[[[[[[[[[[", "{", false);
}

void TestSearchMatch::contains()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, query);
    QFETCH(bool, found);
    QCOMPARE(ContainsQuery(field, query), found);
}

// The straightforward reading of the rule, to check the word-at-a-time scan against.
static bool plainScan(const QByteArray &field, const QByteArray &query)
{
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c; };
    if (query.isEmpty() || (query[0] & 0xC0) == 0x80)
        return false;
    for (qsizetype start = 0; start + query.size() <= field.size(); ++start) {
        qsizetype k = 0;
        while (k < query.size() && fold(field[start + k]) == fold(query[k]))
            ++k;
        if (k == query.size())
            return true;
    }
    return false;
}

void TestSearchMatch::containsAgreesWithPlainScan()
{
    // Few distinct pieces, so that near-misses, case pairs and repeats are frequent.
    const QByteArray pieces[] = {"a", "A", "b", "B", "@", "`", "[", "{", " ", "百", "度"};
    unsigned state = 12345;
    const auto next = [&state](unsigned bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    };
    for (int round = 0; round < 20000; ++round) {
        QByteArray field;
        for (unsigned n = next(14); n > 0; --n)
            field += pieces[next(std::size(pieces))];
        QByteArray query;
        for (unsigned n = 1 + next(3); n > 0; --n)
            query += pieces[next(std::size(pieces))];
        QVERIFY2(ContainsQuery(field, query) == plainScan(field, query),
                 qPrintable(QString::fromUtf8("field \"" + field + "\" query \"" + query + '"')));
    }
}

void TestSearchMatch::matching_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<SearchMode>("mode");
    QTest::addColumn<int>("openCategory");
    QTest::addColumn<QList<int>>("expected");

    const auto title = SearchMode::Title;
    const auto address = SearchMode::Address;
    // Keys of Chinese titles and Latin titles alike; categories first, highest number on top;
    // picked-up (8) and free (9) records and records 1 and 2 stay out.
    QTest::newRow("bd by key and by Latin title") << QByteArray("bd") << title << 1 << QList<int>{10, 3, 4, 5, 14};
    QTest::newRow("BD in capitals") << QByteArray("BD") << title << 1 << QList<int>{10, 3, 4, 5, 14};
    QTest::newRow("bd in addresses") << QByteArray("bd") << address << 1 << QList<int>{5, 6};
    QTest::newRow("address mode lists no category") << QByteArray("u4") << address << 1 << QList<int>{};
    QTest::newRow("one hanzi matches titles") << QByteArray("度") << title << 1 << QList<int>{3, 4};
    // A wide query is compared with the titles as typed, never turned into a key.
    QTest::newRow("full-width query matches titles only") << QByteArray("ｂｄ") << title << 1 << QList<int>{};
    QTest::newRow("full-width query as written") << QByteArray("ＢＤ") << title << 1 << QList<int>{14};
    QTest::newRow("open category is left out") << QByteArray("b") << title << 7 << QList<int>{13, 10, 3, 4, 5, 14};
    QTest::newRow("open category elsewhere") << QByteArray("b") << title << 3 << QList<int>{13, 10, 7, 4, 5, 14};
    QTest::newRow("an finds only Latin text") << QByteArray("an") << title << 1 << QList<int>{12};
    QTest::newRow("q finds the key of 安全") << QByteArray("q") << title << 1 << QList<int>{11};
    QTest::newRow("no match") << QByteArray("zzz") << title << 1 << QList<int>{};
    QTest::newRow("empty query") << QByteArray() << title << 1 << QList<int>{};
    QTest::newRow("space inside a key") << QByteArray("d t") << title << 1 << QList<int>{5};
}

void TestSearchMatch::matching()
{
    QFETCH(QByteArray, query);
    QFETCH(SearchMode, mode);
    QFETCH(int, openCategory);
    QFETCH(QList<int>, expected);
    QCOMPARE(MatchEntries(fixture(), query, mode, openCategory), expected);

    // Fed only some records, as yendra-data search is with the rows SQLite let through, the matcher
    // lists the same: the found records and every other one of the rest.
    const std::vector<EntryRecord> records = fixture();
    EntryMatcher matcher(query, mode, openCategory);
    for (int n = 1; n <= int(records.size()); ++n) {
        if (expected.contains(n) || n % 2 == 1)
            matcher.consider(n, records[size_t(n - 1)]);
    }
    QCOMPARE(matcher.results(), expected);
}

// Over many records the two groups keep their order regardless of how they interleave.
void TestSearchMatch::manyResultsKeepOrder()
{
    std::vector<EntryRecord> records = {category("root"), bookmark("x", "y")};
    QList<int> categories;
    QList<int> bookmarks;
    for (int number = 3; number <= 1000; ++number) {
        const bool isCategory = number % 7 == 0;
        const QByteArray title = "Item " + QByteArray::number(number);
        records.push_back(isCategory ? category(title.constData()) : bookmark(title.constData(), "http://x/"));
        (isCategory ? categories : bookmarks).append(number);
    }
    QList<int> expected(categories.crbegin(), categories.crend());
    expected.append(bookmarks);
    QCOMPARE(MatchEntries(records, "item", SearchMode::Title, 1), expected);
    QCOMPARE(MatchEntries(records, "ITEM", SearchMode::Address, 1), QList<int>{});
    QCOMPARE(MatchEntries(records, "x/", SearchMode::Address, 1), bookmarks);
}

QTEST_GUILESS_MAIN(TestSearchMatch)
#include "tst_searchmatch.moc"
