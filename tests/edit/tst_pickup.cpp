/*
 * Exercises pick-up, put-down and visit recording at the edit layer, against a real record
 * database in a temporary directory. init adds records 3 to 10, writes their fields and child
 * lists, and reload loads the file into an EntryTable and builds a CollectionWriter over both.
 * Each test acts through that writer and checks both sides: the in-memory record through rec and
 * the stored field through m_db->read. cleanup resets the members writer first, the reverse of the
 * order init creates them.
 */
#include "edit/pickup.h"
#include "edit/visits.h"
#include "store/collectionloader.h"
#include "store/collectionwriter.h"
#include "store/initialdata.h"
#include "store/recorddatabase.h"
#include "store/recordlists.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A small collection in a temporary file, loaded and written through the single writer:
//   1 holds 3 ("Work", a category) and bookmarks 4..8; 3 holds 9 (a category) which holds 10.
class TestPickup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void visits_data();
    void visits();
    void threeEntriesGoBeforeTheAnchorInPickupOrder();
    void withoutAnchorTheyGoToTheEnd();
    void movedCategoryKeepsContentsAndTheirPaths();
    void recentListComesBackFromSnapshot();
    void putDownWithoutSnapshotKeepsRecentList();
    void putDownIntoATemporaryViewChangesNothing();
    void heldStateSurvivesAReload();
    void failedBatchRestoresMemory();

private:
    void reload();
    const EntryRecord &rec(int n) const { return m_writer->table().at(n); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordDatabase> m_db;
    std::unique_ptr<EntryTable> m_table;
    std::unique_ptr<CollectionWriter> m_writer;
};

void TestPickup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = std::make_unique<RecordDatabase>();
    QString error;
    QVERIFY(m_db->create(m_dir->filePath(QStringLiteral("c.ud")), collectionFields()));
    // The loop below expects addBlank to hand out 3 first, so the database must hold exactly two
    // records once writeFixedRecords has run.
    QVERIFY2(writeFixedRecords(*m_db, &error), qPrintable(error));
    const auto text = [](const QByteArray &s) { return FieldValue::text(s); };
    // "j" is 0 for 3 and 9, the two holders below the root in the layout above, and 1 for the
    // rest; "g" is the number of the holding record and "e" the matching path, so 10 gets 9 and
    // "1@3@9@".
    for (int n = 3; n <= 10; ++n) {
        QCOMPARE(m_db->addBlank(), n);
        m_db->write(n, "a", text("Entry " + QByteArray::number(n)));
        m_db->write(n, "j", FieldValue::integer(n == 3 || n == 9 ? 0 : 1));
        m_db->write(n, "g", FieldValue::integer(n <= 8 ? 1 : n == 9 ? 3 : 9));
        m_db->write(n, "e", text(n <= 8 ? "1@" : n == 9 ? "1@3@" : "1@3@9@"));
    }
    // Child lists put each number between u marks; an empty list is a lone "u", as the category
    // test shows.
    m_db->write(1, "b", text("u3u4u5u6u7u8u"));
    m_db->write(3, "b", text("u9u"));
    m_db->write(9, "b", text("u10u"));
    reload();
}

void TestPickup::reload()
{
    m_table = std::make_unique<EntryTable>();
    CollectionLoader loader;
    QVERIFY2(loader.load(*m_db, m_table.get()), qPrintable(loader.errorString()));
    m_writer = std::make_unique<CollectionWriter>(*m_db, *m_table);
}

void TestPickup::cleanup()
{
    m_writer.reset();
    m_table.reset();
    m_db.reset();
    m_dir.reset();
}

void TestPickup::visits_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<int>>("opened");
    QTest::addColumn<QByteArray>("after");

    // Record 2's search key is the visit list, each number followed by '*' and ending in "0*". A
    // repeat moves the number to the front without a second copy, and 5 must not match inside 15.
    // Last row traced: 4 gives "4*0*", 6 gives "6*4*0*", 4 again gives "4*6*0*", 7 gives
    // "7*4*6*0*".
    QTest::newRow("same bookmark twice") << QByteArray("0*") << QList<int>{5, 5} << QByteArray("5*0*");
    QTest::newRow("5 beside 15") << QByteArray("15*5*0*") << QList<int>{5} << QByteArray("5*15*0*");
    QTest::newRow("15 beside 5") << QByteArray("5*0*") << QList<int>{15} << QByteArray("15*5*0*");
    QTest::newRow("empty list") << QByteArray("0*") << QList<int>{9} << QByteArray("9*0*");
    QTest::newRow("newest first") << QByteArray("0*") << QList<int>{4, 6, 4, 7} << QByteArray("7*4*6*0*");
}

void TestPickup::visits()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<int>, opened);
    QFETCH(QByteArray, after);

    QVERIFY(m_writer->setText(2, Field::SearchKey, before));
    for (int n : opened)
        QVERIFY2(recordVisit(*m_writer, n), qPrintable(m_writer->errorString()));
    QCOMPARE(rec(2).searchKey, after);
    QCOMPARE(m_db->read(2, "d"), FieldValue::text(after));
}

void TestPickup::threeEntriesGoBeforeTheAnchorInPickupOrder()
{
    // Only the first pick-up passes true. Each pick-up takes its entry out of record 1 at once:
    // removing 7, 4 and 6 from 3..8 leaves u3u5u8u.
    QVERIFY(Pickup::pickUp(*m_writer, 7, true));
    QVERIFY(Pickup::pickUp(*m_writer, 4, false));
    QVERIFY(Pickup::pickUp(*m_writer, 6, false));
    QCOMPARE(rec(1).addressOrChildren, QByteArray("u3u5u8u"));
    QVERIFY(rec(4).pickedUp && rec(6).pickedUp && rec(7).pickedUp);

    // The held entries go in before 9 in the order given, not number order, and take 3 as parent
    // and its path; record 1 is untouched because the pick-ups already removed them.
    QVERIFY(Pickup::putDown(*m_writer, 3, {7, 4, 6}, "1@3@", 9));
    QCOMPARE(rec(3).addressOrChildren, QByteArray("u7u4u6u9u"));
    QCOMPARE(rec(1).addressOrChildren, QByteArray("u3u5u8u"));
    for (int n : {7, 4, 6}) {
        QCOMPARE(rec(n).parent, 3);
        QCOMPARE(rec(n).path, QByteArray("1@3@"));
        QVERIFY(!rec(n).pickedUp);
        QCOMPARE(m_db->read(n, "n"), FieldValue::logical(false));
        QCOMPARE(m_db->read(n, "e"), FieldValue::text("1@3@"));
    }
    QCOMPARE(m_db->read(3, "b"), FieldValue::text("u7u4u6u9u"));
}

void TestPickup::withoutAnchorTheyGoToTheEnd()
{
    QVERIFY(Pickup::pickUp(*m_writer, 5, true));
    QVERIFY(Pickup::pickUp(*m_writer, 4, false));
    // Anchor 0 appends: after 5 and 4 leave, u3u6u7u8u gains 5 then 4 at its end.
    QVERIFY(Pickup::putDown(*m_writer, 1, {5, 4}, "1@", 0));
    QCOMPARE(rec(1).addressOrChildren, QByteArray("u3u6u7u8u5u4u"));
    // An anchor the category does not list also means the end.
    QVERIFY(Pickup::pickUp(*m_writer, 6, true));
    QVERIFY(Pickup::putDown(*m_writer, 1, {6}, "1@", 42));
    QCOMPARE(rec(1).addressOrChildren, QByteArray("u3u7u8u5u4u6u"));
}

void TestPickup::movedCategoryKeepsContentsAndTheirPaths()
{
    QVERIFY(Pickup::pickUp(*m_writer, 9, true));
    QCOMPARE(rec(3).addressOrChildren, QByteArray("u"));
    // Put down before 4, the category lands between 3 and 4 in record 1.
    QVERIFY(Pickup::putDown(*m_writer, 1, {9}, "1@", 4));
    QCOMPARE(rec(1).addressOrChildren, QByteArray("u3u9u4u5u6u7u8u"));
    QCOMPARE(rec(9).addressOrChildren, QByteArray("u10u"));
    QCOMPARE(rec(9).path, QByteArray("1@"));
    QCOMPARE(rec(9).parent, 1);
    // Its contents stay with it, and their paths follow the move.
    QCOMPARE(rec(10).parent, 9);
    // 10 goes from "1@3@9@" to "1@9@" in memory and on disk, though only 9 was named in the
    // put-down.
    QCOMPARE(rec(10).path, QByteArray("1@9@"));
    QCOMPARE(m_db->read(10, "e"), FieldValue::text("1@9@"));
}

void TestPickup::recentListComesBackFromSnapshot()
{
    QVERIFY(m_writer->setText(2, Field::SearchKey, "5*4*0*"));
    // The first pick-up keeps the full list in the remark and drops 4 from the live list; the
    // visit to 8 while 4 is held still goes to the front.
    QVERIFY(Pickup::pickUp(*m_writer, 4, true));
    QCOMPARE(rec(2).remark, QByteArray("5*4*0*"));
    QCOMPARE(rec(2).searchKey, QByteArray("5*0*"));
    QVERIFY(recordVisit(*m_writer, 8));
    QCOMPARE(rec(2).searchKey, QByteArray("8*5*0*"));

    // The put-down replaces the live list with the remark copy, losing the visit to 8 and bringing
    // 4 back, then empties the remark.
    QVERIFY(Pickup::putDown(*m_writer, 1, {4}, "1@", 0));
    QCOMPARE(rec(2).searchKey, QByteArray("5*4*0*"));
    QCOMPARE(rec(2).remark, QByteArray());
    QCOMPARE(m_db->read(2, "d"), FieldValue::text("5*4*0*"));
}

void TestPickup::putDownWithoutSnapshotKeepsRecentList()
{
    // Held when the collection was written, with no copy of the recent-visits list taken.
    QVERIFY(m_writer->setText(2, Field::SearchKey, "6*5*0*"));
    // The flag and the shortened root list are set directly, so the remark stays empty; with no
    // copy to restore, putDown leaves the visit list as it is.
    QVERIFY(m_writer->setBool(4, Field::PickedUp, true));
    QVERIFY(m_writer->setText(1, Field::AddressOrChildren, "u3u5u6u7u8u"));
    QCOMPARE(rec(2).remark, QByteArray());
    QVERIFY(Pickup::putDown(*m_writer, 1, {4}, "1@", 0));
    QCOMPARE(rec(2).searchKey, QByteArray("6*5*0*"));
    QCOMPARE(m_db->read(2, "d"), FieldValue::text("6*5*0*"));
}

void TestPickup::putDownIntoATemporaryViewChangesNothing()
{
    QVERIFY(Pickup::pickUp(*m_writer, 4, true));
    const QByteArray newItems = rec(2).addressOrChildren;
    // Each of these targets is refused with false; 4 stays held and record 2's list is unchanged.
    QVERIFY(!Pickup::putDown(*m_writer, 2, {4}, "1@", 0));
    QVERIFY(!Pickup::putDown(*m_writer, -1, {4}, "1@", 0));
    QVERIFY(!Pickup::putDown(*m_writer, 5, {4}, "1@", 0)); // a bookmark holds nothing
    QVERIFY(rec(4).pickedUp);
    QCOMPARE(rec(2).addressOrChildren, newItems);
}

void TestPickup::heldStateSurvivesAReload()
{
    QVERIFY(Pickup::pickUp(*m_writer, 8, true));
    QVERIFY(Pickup::pickUp(*m_writer, 3, false));
    // After reload, a separate loader reports the held records as {3, 8}, in number order although
    // 8 was taken first.
    reload();
    CollectionLoader loader;
    EntryTable table;
    QVERIFY(loader.load(*m_db, &table));
    QCOMPARE(loader.heldRecords(), (QList<int>{3, 8}));
    QCOMPARE(table.at(1).addressOrChildren, QByteArray("u4u5u6u7u"));
}

void TestPickup::failedBatchRestoresMemory()
{
    {
        // Inside the batch the table grows to 11 records and record 1's list and 4's flag change.
        CollectionWriter::Batch batch(*m_writer);
        QVERIFY(m_writer->setText(1, Field::AddressOrChildren, "u"));
        QVERIFY(m_writer->setBool(4, Field::PickedUp, true));
        QVERIFY(m_writer->appendBlank() == 11);
        QCOMPARE(m_writer->table().count(), 11);
        // Leaving without commit rolls back.
    }
    // After the rollback both sides match init again: 10 records in the table and the file, record
    // 1's list and field "b", and 4 not held.
    QCOMPARE(m_writer->table().count(), 10);
    QCOMPARE(rec(1).addressOrChildren, QByteArray("u3u4u5u6u7u8u"));
    QVERIFY(!rec(4).pickedUp);
    QCOMPARE(m_db->count(), 10);
    QCOMPARE(m_db->read(1, "b"), FieldValue::text("u3u4u5u6u7u8u"));
}

QTEST_GUILESS_MAIN(TestPickup)
#include "tst_pickup.moc"
