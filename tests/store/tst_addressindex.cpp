#include "store/addressindex.h"

#include "edit/bookmarkedits.h"
#include "edit/pickup.h"
#include "store/collection.h"
#include "support/testcollection.h"

#include <QTest>

#include <memory>

// The normal form of addresses, and the index that the single writer keeps in step with the records.
class TestAddressIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalise_data();
    void normalise();
    void sameAddress_data();
    void sameAddress();
    void buildSkipsWhatNeverCounts();
    void groupsLargestFirst();
    void writerKeepsIndexInStep();
    void failedBatchPutsIndexBack();

private:
    // Loads the collection the way the sidebar does.
    bool load(TestCollection &files, std::unique_ptr<Collection> *out);
    // The writer-maintained index must answer as one built afresh from the table.
    static void compareWithFreshIndex(const Collection &c, const QList<QByteArray> &addresses);
};

void TestAddressIndex::normalise_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("normal");

    QTest::newRow("already normal") << QByteArray("http://example.com/a?b=1") << QByteArray("http://example.com/a?b=1");
    QTest::newRow("scheme and host case")
        << QByteArray("HTTP://WWW.Example.COM/Path") << QByteArray("http://www.example.com/Path");
    QTest::newRow("path and query keep their case")
        << QByteArray("http://e.com/A/B?Q=X") << QByteArray("http://e.com/A/B?Q=X");
    QTest::newRow("empty path gets slash") << QByteArray("http://example.com") << QByteArray("http://example.com/");
    QTest::newRow("empty path before query")
        << QByteArray("http://example.com?q=1") << QByteArray("http://example.com/?q=1");
    QTest::newRow("non-empty path keeps no slash")
        << QByteArray("http://example.com/dir") << QByteArray("http://example.com/dir");
    QTest::newRow("trailing slash on a path stays")
        << QByteArray("http://example.com/dir/") << QByteArray("http://example.com/dir/");
    QTest::newRow("http default port") << QByteArray("http://example.com:80/x") << QByteArray("http://example.com/x");
    QTest::newRow("https default port") << QByteArray("https://example.com:443") << QByteArray("https://example.com/");
    QTest::newRow("default port with zeros")
        << QByteArray("http://example.com:0080/") << QByteArray("http://example.com/");
    QTest::newRow("https port 80 is no default")
        << QByteArray("https://example.com:80/") << QByteArray("https://example.com:80/");
    QTest::newRow("http port 443 is no default")
        << QByteArray("http://example.com:443/") << QByteArray("http://example.com:443/");
    QTest::newRow("other port") << QByteArray("http://example.com:8080") << QByteArray("http://example.com:8080/");
    QTest::newRow("empty port") << QByteArray("http://example.com:/") << QByteArray("http://example.com/");
    QTest::newRow("ftp keeps port 80") << QByteArray("ftp://example.com:80/") << QByteArray("ftp://example.com:80/");
    QTest::newRow("fragment") << QByteArray("http://example.com/a#part") << QByteArray("http://example.com/a");
    QTest::newRow("fragment after query")
        << QByteArray("http://example.com/a?x=1#y") << QByteArray("http://example.com/a?x=1");
    QTest::newRow("fragment on empty path")
        << QByteArray("http://example.com#top") << QByteArray("http://example.com/");
    QTest::newRow("user info keeps case")
        << QByteArray("http://User:Pw@Example.com:80") << QByteArray("http://User:Pw@example.com/");
    QTest::newRow("IPv6 host and port") << QByteArray("http://[::1]:80/") << QByteArray("http://[::1]/");
    QTest::newRow("IPv6 host, other port") << QByteArray("HTTP://[FE80::1]:81") << QByteArray("http://[fe80::1]:81/");
    QTest::newRow("white space around") << QByteArray("  http://example.com/ \n") << QByteArray("http://example.com/");
    QTest::newRow("Chinese path") << QByteArray("http://Example.com/搜索#结果")
                                  << QByteArray("http://example.com/搜索");
    QTest::newRow("file path untouched") << QByteArray("/home/me/Doc.txt#1") << QByteArray("/home/me/Doc.txt#1");
    QTest::newRow("mailto: scheme only") << QByteArray("MAILTO:Me@Example.com") << QByteArray("mailto:Me@Example.com");
    QTest::newRow("no scheme") << QByteArray("WWW.Example.com") << QByteArray("WWW.Example.com");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestAddressIndex::normalise()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, normal);
    QCOMPARE(AddressIndex::normalise(address), normal);
    // The normal form is a fixed point.
    QCOMPARE(AddressIndex::normalise(normal), normal);
}

void TestAddressIndex::sameAddress_data()
{
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<bool>("same");

    QTest::newRow("case, port, slash, fragment")
        << QByteArray("http://example.com/") << QByteArray("HTTP://Example.com:80#x") << true;
    QTest::newRow("http is not https") << QByteArray("http://example.com/") << QByteArray("https://example.com/")
                                       << false;
    QTest::newRow("path case matters") << QByteArray("http://example.com/a") << QByteArray("http://example.com/A")
                                       << false;
    QTest::newRow("query matters") << QByteArray("http://example.com/?a=1") << QByteArray("http://example.com/?a=2")
                                   << false;
    QTest::newRow("slash after a path matters")
        << QByteArray("http://example.com/a") << QByteArray("http://example.com/a/") << false;
    QTest::newRow("www matters") << QByteArray("http://example.com/") << QByteArray("http://www.example.com/") << false;
}

void TestAddressIndex::sameAddress()
{
    QFETCH(QByteArray, kept);
    QFETCH(QByteArray, typed);
    QFETCH(bool, same);
    TestCollection files;
    QVERIFY2(files.isValid(), qPrintable(files.errorString()));
    const int n = files.addBookmark(1, "Kept", kept);
    std::unique_ptr<Collection> c;
    QVERIFY(load(files, &c));
    QCOMPARE(c->addresses().firstHolder(typed), same ? n : 0);
}

bool TestAddressIndex::load(TestCollection &files, std::unique_ptr<Collection> *out)
{
    files.close();
    *out = std::make_unique<Collection>(files.folder());
    if (!(*out)->open({}) || !(*out)->load([](int, int) {})) {
        qWarning("%s", qPrintable((*out)->errorString()));
        return false;
    }
    return true;
}

void TestAddressIndex::compareWithFreshIndex(const Collection &c, const QList<QByteArray> &addresses)
{
    AddressIndex fresh;
    fresh.build(c.table());
    for (const QByteArray &a : addresses)
        QVERIFY2(c.addresses().holders(a) == fresh.holders(a), a.constData());
    QCOMPARE(c.addresses().addressCount(), fresh.addressCount());
}

void TestAddressIndex::buildSkipsWhatNeverCounts()
{
    TestCollection files;
    QVERIFY2(files.isValid(), qPrintable(files.errorString()));
    const int work = files.addCategory(1, "Work");
    const int kept = files.addBookmark(work, "Kept", "http://same.example/");
    const int freed = files.addBookmark(work, "Freed", "http://same.example/");
    files.setBool(freed, "m", true);
    const int held = files.addBookmark(work, "Held", "http://same.example/");
    files.setBool(held, "n", true);
    files.addBookmark(work, "Blank", "");
    std::unique_ptr<Collection> c;
    QVERIFY(load(files, &c));
    QCOMPARE(c->addresses().holders("http://same.example"), QList<int>{kept});
    // A category's children list is no address, however it reads.
    QCOMPARE(c->addresses().firstHolder(c->record(work).addressOrChildren), 0);
    QCOMPARE(c->addresses().firstHolder(""), 0);
    QCOMPARE(c->addresses().firstHolder("  "), 0);
    QVERIFY(c->addresses().groups().isEmpty());
}

void TestAddressIndex::groupsLargestFirst()
{
    TestCollection files;
    QVERIFY2(files.isValid(), qPrintable(files.errorString()));
    const int a1 = files.addBookmark(1, "A", "http://a.example/");
    const int b1 = files.addBookmark(1, "B", "http://b.example/x");
    files.addBookmark(1, "single", "http://single.example/");
    const int c1 = files.addBookmark(1, "C", "https://c.example/");
    const int b2 = files.addBookmark(2, "B again", "HTTP://B.example:80/x#top");
    const int c2 = files.addBookmark(1, "C again", "https://c.example:443");
    const int a2 = files.addBookmark(1, "A again", "http://a.example");
    const int b3 = files.addBookmark(1, "B thrice", "http://b.example/x");
    std::unique_ptr<Collection> c;
    QVERIFY(load(files, &c));
    const QList<AddressIndex::Group> groups = c->addresses().groups();
    QCOMPARE(groups.size(), 3);
    QCOMPARE(groups[0].address, QByteArray("http://b.example/x"));
    QCOMPARE(groups[0].records, (QList<int>{b1, b2, b3}));
    // Groups of one size come in the order of their first records.
    QCOMPARE(groups[1].address, QByteArray("http://a.example/"));
    QCOMPARE(groups[1].records, (QList<int>{a1, a2}));
    QCOMPARE(groups[2].address, QByteArray("https://c.example/"));
    QCOMPARE(groups[2].records, (QList<int>{c1, c2}));
}

// Every kind of change that files a bookmark elsewhere: added, given a new address, deleted (freed),
// its record reused, picked up and put down.
void TestAddressIndex::writerKeepsIndexInStep()
{
    TestCollection files;
    QVERIFY2(files.isValid(), qPrintable(files.errorString()));
    const int work = files.addCategory(1, "Work");
    const int docs = files.addBookmark(work, "Docs", "http://docs.example/");
    std::unique_ptr<Collection> c;
    QVERIFY(load(files, &c));
    const QList<QByteArray> addresses{"http://docs.example/", "http://new.example/", "http://other.example/"};
    BookmarkEdits edits(c->writer(), c->icons());

    const int added = edits.add({"New", "http://NEW.example", ""}, {}, "1@");
    QVERIFY2(added != 0, qPrintable(edits.errorString()));
    QCOMPARE(c->addresses().holders("http://new.example/"), QList<int>{added});
    compareWithFreshIndex(*c, addresses);

    QVERIFY(edits.save(added, {"New", "http://docs.example/#again", ""}, {}));
    QCOMPARE(c->addresses().holders("http://docs.example/"), (QList<int>{docs, added}));
    QCOMPARE(c->addresses().firstHolder("http://new.example/"), 0);
    compareWithFreshIndex(*c, addresses);

    QVERIFY(edits.remove(docs));
    QCOMPARE(c->addresses().holders("http://docs.example/"), QList<int>{added});
    compareWithFreshIndex(*c, addresses);

    // The freed record is reused by the next addition.
    QCOMPARE(edits.add({"Other", "http://other.example/", ""}, {}, "1@"), docs);
    QCOMPARE(c->addresses().holders("http://other.example/"), QList<int>{docs});
    compareWithFreshIndex(*c, addresses);

    QVERIFY(Pickup::pickUp(c->writer(), added, true));
    QCOMPARE(c->addresses().firstHolder("http://docs.example/"), 0);
    compareWithFreshIndex(*c, addresses);
    QVERIFY(Pickup::putDown(c->writer(), work, {added}, "1@" + QByteArray::number(work) + "@", 0));
    QCOMPARE(c->addresses().holders("http://docs.example/"), QList<int>{added});
    compareWithFreshIndex(*c, addresses);
}

// A batch that fails restores the records in memory; the index must follow them back, including
// dropping records the batch appended.
void TestAddressIndex::failedBatchPutsIndexBack()
{
    TestCollection files;
    QVERIFY2(files.isValid(), qPrintable(files.errorString()));
    const int docs = files.addBookmark(1, "Docs", "http://docs.example/");
    std::unique_ptr<Collection> c;
    QVERIFY(load(files, &c));
    CollectionWriter &w = c->writer();
    {
        CollectionWriter::Batch batch(w);
        QVERIFY(w.setText(docs, Field::AddressOrChildren, "http://moved.example/"));
        const int n = w.appendBlank();
        QVERIFY(n != 0);
        QVERIFY(w.setInt(n, Field::ImageIndex, 1));
        QVERIFY(w.setText(n, Field::AddressOrChildren, "http://docs.example/"));
        QCOMPARE(c->addresses().holders("http://docs.example/"), QList<int>{n});
        QCOMPARE(c->addresses().holders("http://moved.example/"), QList<int>{docs});
        // Left without commit: rolled back.
    }
    QCOMPARE(c->addresses().holders("http://docs.example/"), QList<int>{docs});
    QCOMPARE(c->addresses().firstHolder("http://moved.example/"), 0);
    compareWithFreshIndex(*c, {"http://docs.example/", "http://moved.example/"});
    // The record number dropped by the rollback is appended again and can be filed anew.
    const int again = w.appendBlank();
    QVERIFY(w.setInt(again, Field::ImageIndex, 1));
    QVERIFY(w.setText(again, Field::AddressOrChildren, "http://docs.example/"));
    QCOMPARE(c->addresses().holders("http://docs.example/"), (QList<int>{docs, again}));
}

QTEST_GUILESS_MAIN(TestAddressIndex)
#include "tst_addressindex.moc"
