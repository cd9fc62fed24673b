#include "store/collection.h"
#include "store/collectionloader.h"
#include "store/collectionwriter.h"
#include "store/initialdata.h"
#include "store/recorddatabase.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(FieldValue)

class TestCollectionLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void numericConversion_data();
    void numericConversion();
    void wrongType_data();
    void wrongType();
    void freshCollectionLoadsTwoRecords();
    void heldRecordsAndProgress();
    void writerKeepsMemoryAndDatabaseTogether();

private:
    QString dbPath() const { return m_dir->filePath(QStringLiteral("c.ud")); }
    bool makeCollection(RecordDatabase &db);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCollectionLoader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestCollectionLoader::cleanup()
{
    m_dir.reset();
}

bool TestCollectionLoader::makeCollection(RecordDatabase &db)
{
    QString error;
    return db.create(dbPath(), collectionFields()) && writeFixedRecords(db, &error);
}

// Numeric fields may hold any numeric type; the load keeps 32 bits and cuts reals toward zero.
void TestCollectionLoader::numericConversion_data()
{
    QTest::addColumn<FieldValue>("stored");
    QTest::addColumn<int>("loaded");

    QTest::newRow("double 12.9") << FieldValue::real(12.9) << 12;
    QTest::newRow("double -3.7") << FieldValue::real(-3.7) << -3;
    QTest::newRow("double -0.5") << FieldValue::real(-0.5) << 0;
    QTest::newRow("64-bit keeps low 32 bits") << FieldValue::integer(0x100000005LL) << 5;
    QTest::newRow("64-bit negative low bits") << FieldValue::integer(0x1FFFFFFFFLL) << -1;
    QTest::newRow("plain integer") << FieldValue::integer(-42) << -42;
    QTest::newRow("real beyond 32 bits") << FieldValue::real(4294967298.0) << 2;
}

void TestCollectionLoader::numericConversion()
{
    QFETCH(FieldValue, stored);
    QFETCH(int, loaded);

    RecordDatabase db;
    QVERIFY2(makeCollection(db), qPrintable(db.errorString()));
    QVERIFY2(db.write(2, "h", stored), qPrintable(db.errorString()));
    EntryTable table;
    CollectionLoader loader;
    QVERIFY2(loader.load(db, &table), qPrintable(loader.errorString()));
    QCOMPARE(table.at(2).listPosition, loaded);
}

void TestCollectionLoader::wrongType_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<FieldValue>("stored");

    QTest::newRow("number in a text field") << QByteArray("a") << FieldValue::integer(3);
    QTest::newRow("text in a numeric field") << QByteArray("j") << FieldValue::text("7");
    QTest::newRow("text in a logical field") << QByteArray("n") << FieldValue::text("true");
    QTest::newRow("bytes in a text field") << QByteArray("b") << FieldValue::bytes("u3u");
}

void TestCollectionLoader::wrongType()
{
    QFETCH(QByteArray, field);
    QFETCH(FieldValue, stored);

    RecordDatabase db;
    QVERIFY2(makeCollection(db), qPrintable(db.errorString()));
    QVERIFY2(db.write(2, field, stored), qPrintable(db.errorString()));
    EntryTable table;
    CollectionLoader loader;
    QVERIFY(!loader.load(db, &table));
    QVERIFY2(loader.errorString().contains(dbPath()), qPrintable(loader.errorString()));
    QVERIFY2(loader.errorString().contains(QStringLiteral("record 2")), qPrintable(loader.errorString()));
    QVERIFY2(loader.errorString().contains(QLatin1Char('"') + QString::fromLatin1(field) + QLatin1Char('"')),
             qPrintable(loader.errorString()));
    QCOMPARE(table.count(), 0);
}

void TestCollectionLoader::freshCollectionLoadsTwoRecords()
{
    RecordDatabase db;
    QVERIFY2(makeCollection(db), qPrintable(db.errorString()));
    EntryTable table;
    CollectionLoader loader;
    QVERIFY2(loader.load(db, &table), qPrintable(loader.errorString()));
    QCOMPARE(table.count(), 2);
    QCOMPARE(table.at(1).title, QByteArray("我的收藏"));
    QCOMPARE(table.at(1).path, QByteArray("1@"));
    QCOMPARE(table.at(1).spareText, QByteArray("0"));
    QCOMPARE(table.at(1).number, 1);
    QCOMPARE(table.at(2).addressOrChildren, QByteArray("u"));
    QCOMPARE(table.at(2).searchKey, QByteArray("0*"));
    QVERIFY(loader.heldRecords().isEmpty());
}

void TestCollectionLoader::heldRecordsAndProgress()
{
    RecordDatabase db;
    QVERIFY2(makeCollection(db), qPrintable(db.errorString()));
    for (int i = 3; i <= 10; ++i)
        QCOMPARE(db.addBlank(), i);
    db.write(4, "n", FieldValue::logical(true));
    db.write(9, "n", FieldValue::logical(true));

    EntryTable table;
    CollectionLoader loader;
    QList<QPair<int, int>> steps;
    QVERIFY(loader.load(
        db, &table,
        [&](int done, int total) {
            steps.append({done, total});
        },
        4));
    QCOMPARE(loader.heldRecords(), (QList<int>{4, 9}));
    QCOMPARE(steps, (QList<QPair<int, int>>{{4, 10}, {8, 10}, {10, 10}}));
}

void TestCollectionLoader::writerKeepsMemoryAndDatabaseTogether()
{
    RecordDatabase db;
    QVERIFY2(makeCollection(db), qPrintable(db.errorString()));
    EntryTable table;
    CollectionLoader loader;
    QVERIFY(loader.load(db, &table));
    CollectionWriter writer(db, table);

    const int n = writer.appendBlank();
    QCOMPARE(n, 3);
    QCOMPARE(table.count(), 3);
    QVERIFY(writer.setText(n, Field::Title, "标题"));
    QVERIFY(writer.setInt(n, Field::ImageIndex, 7));
    QVERIFY(writer.setBool(n, Field::LargeIcons, true));
    QCOMPARE(table.at(n).title, QByteArray("标题"));
    QCOMPARE(db.read(n, "a"), FieldValue::text("标题"));
    QCOMPARE(db.read(n, "j"), FieldValue::integer(7));
    QCOMPARE(db.read(n, "o"), FieldValue::logical(true));

    // A write the database refuses leaves memory as it was.
    QVERIFY(!writer.setText(99, Field::Title, "nowhere"));
    QVERIFY(!writer.setInt(n, Field::Title, 1));
    QCOMPARE(table.at(n).title, QByteArray("标题"));

    // A position noted in memory only does not reach the database.
    writer.setIntInMemory(n, Field::ListPosition, 1120);
    QCOMPARE(table.at(n).listPosition, 1120);
    QCOMPARE(db.read(n, "h"), FieldValue::integer(0));
}

QTEST_GUILESS_MAIN(TestCollectionLoader)
#include "tst_collectionloader.moc"
