#include "store/collectionloader.h"
#include "store/consistency.h"
#include "store/initialdata.h"
#include "store/recorddatabase.h"

#include <QTemporaryDir>
#include <QTest>

// Each row damages one thing in a small consistent collection:
//   1 "我的收藏" holds 3 (category "Work") and 4 (bookmark); 3 holds 5 (bookmark); 2 lists 6 as new.
class TestConsistency : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void problems_data();
    void problems();
};

void TestConsistency::problems_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("smallIcons");
    QTest::addColumn<QString>("expected");

    QTest::newRow("consistent") << 0 << QByteArray() << QByteArray() << 3 << QString();
    QTest::newRow("listed twice") << 3 << QByteArray("b") << QByteArray("u5u4u") << 3
                                  << QStringLiteral("record 4 is listed by both 1 and 3");
    QTest::newRow("missing record") << 1 << QByteArray("b") << QByteArray("u3u4u99u") << 3
                                    << QStringLiteral("names record 99, which does not exist");
    QTest::newRow("wrong g") << 5 << QByteArray("g") << QByteArray("1") << 3
                             << QStringLiteral("record 5 has g = 1 but is listed by 3");
    QTest::newRow("wrong e") << 5 << QByteArray("e") << QByteArray("1@") << 3
                             << QStringLiteral("record 5 has e = \"1@\" where its place gives \"1@3@\"");
    QTest::newRow("image beyond the lists") << 4 << QByteArray("j") << QByteArray("3") << 3
                                            << QStringLiteral("record 4 has image index 3");
    QTest::newRow("lists differ in length") << 0 << QByteArray() << QByteArray() << 2
                                            << QStringLiteral("the icon lists differ in length: 3 large, 2 small");
    QTest::newRow("recent list names nothing") << 2 << QByteArray("d") << QByteArray("40*0*") << 3
                                               << QStringLiteral("the recent-visits list names record 40");
}

void TestConsistency::problems()
{
    QFETCH(int, record);
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, value);
    QFETCH(int, smallIcons);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    RecordDatabase db;
    QString error;
    QVERIFY(db.create(dir.filePath(QStringLiteral("c.ud")), collectionFields()));
    QVERIFY2(writeFixedRecords(db, &error), qPrintable(error));
    const auto text = [](const char *s) { return FieldValue::text(s); };
    for (int n = 3; n <= 6; ++n)
        QCOMPARE(db.addBlank(), n);
    db.write(1, "b", text("u3u4u"));
    db.write(3, "a", text("Work"));
    db.write(3, "b", text("u5u"));
    db.write(3, "e", text("1@"));
    db.write(3, "g", FieldValue::integer(1));
    db.write(4, "e", text("1@"));
    db.write(4, "g", FieldValue::integer(1));
    db.write(4, "j", FieldValue::integer(2));
    db.write(5, "e", text("1@3@"));
    db.write(5, "g", FieldValue::integer(3));
    db.write(5, "j", FieldValue::integer(1));
    db.write(6, "g", FieldValue::integer(2));
    db.write(6, "j", FieldValue::integer(1));
    db.write(2, "b", text("u6u"));
    if (record) {
        const FieldValue v = field == "g" || field == "j" ? FieldValue::integer(value.toInt()) : FieldValue::text(value);
        db.write(record, field, v);
    }

    EntryTable table;
    CollectionLoader loader;
    QVERIFY2(loader.load(db, &table), qPrintable(loader.errorString()));
    const QStringList problems = checkConsistency(table, 3, smallIcons);
    if (expected.isEmpty()) {
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    } else {
        // A shorter small list also leaves record 4's picture without its small copy.
        QCOMPARE(problems.size(), smallIcons == 3 ? 1 : 2);
        QVERIFY2(problems.first().contains(expected), qPrintable(problems.join(QLatin1Char('\n'))));
    }
}

QTEST_GUILESS_MAIN(TestConsistency)
#include "tst_consistency.moc"
