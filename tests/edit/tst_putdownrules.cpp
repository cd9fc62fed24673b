#include "edit/putdownrules.h"

#include "editfixture.h"

#include <QTest>

class TestPutDownRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void markedRowAndAnchor_data();
    void markedRowAndAnchor();
    void whatCanBePickedUp();
    void insideHeld_data();
    void insideHeld();
    void damagedHolderChainEnds();
};

// Rows shown: 11, 0 (a row naming no record), 13, 14; the list's top is 201 - 2 rows scrolled.
void TestPutDownRules::markedRowAndAnchor_data()
{
    QTest::addColumn<int>("lineTop");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("anchor");

    const int listTop = 201 - 2 * 45;
    QTest::newRow("upper edge of row 2") << listTop + 1 + 2 * 45 << 45 << 2 << 13;
    // +7 lets a line a few pixels above an edge still mark that edge.
    QTest::newRow("just above row 3's edge") << listTop + 3 * 45 - 6 << 45 << 3 << 14;
    QTest::newRow("row naming nothing: the next row") << listTop + 45 << 45 << 1 << 13;
    QTest::newRow("below the last row: the end") << listTop + 4 * 45 << 45 << 4 << 0;
    QTest::newRow("above the list: truncated to row 0") << listTop - 20 << 45 << 0 << 11;
    QTest::newRow("far above: row -1, then row 0") << listTop - 40 << 27 << -1 << 11;
    QTest::newRow("small rows") << listTop + 2 * 27 << 27 << 2 << 13;
}

void TestPutDownRules::markedRowAndAnchor()
{
    QFETCH(int, lineTop);
    QFETCH(int, rowHeight);
    QFETCH(int, row);
    QFETCH(int, anchor);

    const int listTop = 201 - 2 * 45;
    const int marked = PutDownRules::markedRow(lineTop, listTop, rowHeight);
    QCOMPARE(marked, row);
    QCOMPARE(PutDownRules::anchor({11, 0, 13, 14}, marked), anchor);
    QCOMPARE(PutDownRules::anchor({}, marked), 0);
}

// 1 holds 3 (category) and 4 (bookmark); 5 is freed, 6 is held.
void TestPutDownRules::whatCanBePickedUp()
{
    EditFixture f;
    const int category = f.files.addCategory(1, "Work");
    const int bookmark = f.files.addBookmark(1, "Site");
    const int freed = f.files.addBookmark(1, "Gone");
    const int held = f.files.addBookmark(1, "Held");
    f.files.setBool(freed, "m", true);
    f.files.setBool(held, "n", true);
    QString error;
    QVERIFY2(f.load(&error), qPrintable(error));
    const EntryTable &t = f.collection->table();
    QVERIFY(PutDownRules::canPickUp(t, category));
    QVERIFY(PutDownRules::canPickUp(t, bookmark));
    QVERIFY(!PutDownRules::canPickUp(t, freed));
    // Already in the popup: a second row for it would list it twice at the put-down.
    QVERIFY(!PutDownRules::canPickUp(t, held));
    QVERIFY(!PutDownRules::canPickUp(t, 1));
    QVERIFY(!PutDownRules::canPickUp(t, 2));
    QVERIFY(!PutDownRules::canPickUp(t, 0));
    QVERIFY(!PutDownRules::canPickUp(t, t.count() + 1));
}

void TestPutDownRules::insideHeld_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArrayList>("held");
    QTest::addColumn<bool>("inside");

    // root holds a and other; a holds b; b holds c.
    QTest::newRow("into the held category itself") << QByteArray("a") << QByteArrayList{"a"} << true;
    QTest::newRow("into a grandchild of a held one") << QByteArray("c") << QByteArrayList{"other", "a"} << true;
    QTest::newRow("into its parent") << QByteArray("root") << QByteArrayList{"a"} << false;
    QTest::newRow("into a sibling") << QByteArray("other") << QByteArrayList{"a"} << false;
    QTest::newRow("held below the target") << QByteArray("a") << QByteArrayList{"c"} << false;
    QTest::newRow("nothing held") << QByteArray("c") << QByteArrayList{} << false;
}

void TestPutDownRules::insideHeld()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArrayList, held);
    QFETCH(bool, inside);

    EditFixture f;
    QHash<QByteArray, int> n{{"root", 1}};
    n["a"] = f.files.addCategory(1, "a");
    n["other"] = f.files.addCategory(1, "other");
    n["b"] = f.files.addCategory(n["a"], "b");
    n["c"] = f.files.addCategory(n["b"], "c");
    QString error;
    QVERIFY2(f.load(&error), qPrintable(error));
    QList<int> heldNumbers;
    for (const QByteArray &h : held)
        heldNumbers.append(n[h]);
    QCOMPARE(PutDownRules::insideHeld(f.collection->table(), n[target], heldNumbers), inside);
}

void TestPutDownRules::damagedHolderChainEnds()
{
    EditFixture f;
    const int a = f.files.addCategory(1, "a");
    const int b = f.files.addCategory(a, "b");
    const int c = f.files.addCategory(1, "c");
    f.files.setInt(a, "g", b); // a loop: a in b, b in a
    QString error;
    QVERIFY2(f.load(&error), qPrintable(error));
    QVERIFY(!PutDownRules::insideHeld(f.collection->table(), b, {c}));
    QVERIFY(PutDownRules::insideHeld(f.collection->table(), b, {a}));
}

QTEST_GUILESS_MAIN(TestPutDownRules)
#include "tst_putdownrules.moc"
