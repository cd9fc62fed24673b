#include "store/recordlists.h"

#include <QRandomGenerator>
#include <QTest>

using namespace RecordLists;

Q_DECLARE_METATYPE(QList<int>)

class TestRecordLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void edit_data();
    void edit();
    void read_data();
    void read();
    void removalMatchesAPlainReference();
};

// Every editing rule as one table: operation, list before, argument(s), list after.
void TestRecordLists::edit_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("remove keeps longer numbers intact")
        << "remove" << QByteArray("u5u15u") << 5 << QList<int>{} << QByteArray("u15u");
    QTest::newRow("remove from the end") << "remove" << QByteArray("u15u5u") << 5 << QList<int>{} << QByteArray("u15u");
    QTest::newRow("remove the only entry") << "remove" << QByteArray("u7u") << 7 << QList<int>{} << QByteArray("u");
    QTest::newRow("remove an absent number")
        << "remove" << QByteArray("u12u7u") << 1 << QList<int>{} << QByteArray("u12u7u");
    QTest::newRow("insert before 15") << "insert" << QByteArray("u5u15u") << 15 << QList<int>{7}
                                      << QByteArray("u5u7u15u");
    QTest::newRow("insert block before anchor")
        << "insert" << QByteArray("u5u7u9u") << 7 << QList<int>{12, 13} << QByteArray("u5u12u13u7u9u");
    QTest::newRow("insert before first") << "insert" << QByteArray("u5u7u") << 5 << QList<int>{3}
                                         << QByteArray("u3u5u7u");
    QTest::newRow("insert anchor absent leaves list")
        << "insert" << QByteArray("u5u7u") << 57 << QList<int>{3} << QByteArray("u5u7u");
    QTest::newRow("append block") << "append" << QByteArray("u5u7u9u") << 0 << QList<int>{12, 13}
                                  << QByteArray("u5u7u9u12u13u");
    QTest::newRow("append to empty list") << "append" << QByteArray("u") << 0 << QList<int>{4} << QByteArray("u4u");
    QTest::newRow("append to empty text") << "append" << QByteArray("") << 0 << QList<int>{4} << QByteArray("u4u");
    QTest::newRow("prepend") << "prepend" << QByteArray("u12u7u") << 30 << QList<int>{} << QByteArray("u30u12u7u");
    QTest::newRow("prepend to empty list") << "prepend" << QByteArray("u") << 3 << QList<int>{} << QByteArray("u3u");
    QTest::newRow("prepend to empty text") << "prepend" << QByteArray("") << 3 << QList<int>{} << QByteArray("u3u");
    QTest::newRow("visit moves to front")
        << "visit" << QByteArray("5*7*0*") << 7 << QList<int>{} << QByteArray("7*5*0*");
    QTest::newRow("visit on empty list") << "visit" << QByteArray("0*") << 9 << QList<int>{} << QByteArray("9*0*");
    QTest::newRow("visit first stays") << "visit" << QByteArray("9*12*0*") << 9 << QList<int>{}
                                       << QByteArray("9*12*0*");
    QTest::newRow("visit 5 beside 15") << "visit" << QByteArray("15*5*0*") << 5 << QList<int>{}
                                       << QByteArray("5*15*0*");
    QTest::newRow("star remove first") << "starRemove" << QByteArray("9*12*0*") << 9 << QList<int>{}
                                       << QByteArray("12*0*");
    QTest::newRow("star remove keeps 15")
        << "starRemove" << QByteArray("15*5*0*") << 5 << QList<int>{} << QByteArray("15*0*");
    QTest::newRow("remove copies side by side")
        << "remove" << QByteArray("u5u5u") << 5 << QList<int>{} << QByteArray("u");
    QTest::newRow("visit with copies side by side")
        << "visit" << QByteArray("5*5*0*") << 5 << QList<int>{} << QByteArray("5*0*");
    QTest::newRow("star remove copies side by side")
        << "starRemove" << QByteArray("1*1*0*") << 1 << QList<int>{} << QByteArray("0*");
    QTest::newRow("u join") << "ujoin" << QByteArray() << 0 << QList<int>{12, 7, 30} << QByteArray("u12u7u30u");
    QTest::newRow("at join") << "atjoin" << QByteArray() << 0 << QList<int>{1, 5, 9} << QByteArray("1@5@9@");
}

void TestRecordLists::edit()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, before);
    QFETCH(int, n);
    QFETCH(QList<int>, numbers);
    QFETCH(QByteArray, after);

    QByteArray result;
    if (op == QLatin1String("remove"))
        result = uRemove(before, n);
    else if (op == QLatin1String("insert"))
        result = uInsertBefore(before, n, numbers);
    else if (op == QLatin1String("append"))
        result = uAppend(before, numbers);
    else if (op == QLatin1String("prepend"))
        result = uPrepend(before, n);
    else if (op == QLatin1String("visit"))
        result = starVisit(before, n);
    else if (op == QLatin1String("starRemove"))
        result = starRemove(before, n);
    else if (op == QLatin1String("ujoin"))
        result = uJoin(numbers);
    else if (op == QLatin1String("atjoin"))
        result = atJoin(numbers);
    else
        QFAIL("unknown operation");
    QCOMPARE(result, after);
}

void TestRecordLists::read_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<char>("sep");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<int>("count");

    QTest::newRow("u-list") << QByteArray("u12u7u30u") << 'u' << QList<int>{12, 7, 30} << 3;
    QTest::newRow("empty u-list") << QByteArray("u") << 'u' << QList<int>{} << 0;
    QTest::newRow("empty text as u-list") << QByteArray("") << 'u' << QList<int>{} << 0;
    QTest::newRow("path") << QByteArray("1@5@9@") << '@' << QList<int>{1, 5, 9} << 3;
    QTest::newRow("root path") << QByteArray("1@") << '@' << QList<int>{1} << 1;
    QTest::newRow("recent empty") << QByteArray("0*") << '*' << QList<int>{} << 0;
    QTest::newRow("recent one") << QByteArray("9*0*") << '*' << QList<int>{9} << 1;
}

void TestRecordLists::read()
{
    QFETCH(QByteArray, list);
    QFETCH(char, sep);
    QFETCH(QList<int>, numbers);
    QFETCH(int, count);

    const QList<int> got = sep == 'u' ? childNumbers(list) : sep == '@' ? pathNumbers(list) : recentNumbers(list);
    QCOMPARE(got, numbers);
    QCOMPARE(int(got.size()), count);
    if (sep == 'u')
        QCOMPARE(uCount(list), count);
}

// Removal against the obvious rule on lists made of a few small numbers, where copies of one number
// often stand side by side: the list read as numbers, every n dropped, written again.
void TestRecordLists::removalMatchesAPlainReference()
{
    QRandomGenerator random(20261213);
    const auto starJoin = [](const QList<int> &numbers) {
        QByteArray out;
        for (int v : numbers)
            out += QByteArray::number(v) + '*';
        return out + "0*";
    };
    for (int round = 0; round < 2000; ++round) {
        QList<int> numbers(random.bounded(9));
        for (int &v : numbers)
            v = 1 + random.bounded(4);
        const int n = 1 + random.bounded(4);
        QList<int> without = numbers;
        without.removeAll(n);
        const QByteArray uList = uJoin(numbers);
        const QByteArray starList = starJoin(numbers);
        QCOMPARE(uRemove(uList, n), uJoin(without));
        QCOMPARE(childNumbers(uRemove(uList, n)), without);
        QCOMPARE(starRemove(starList, n), starJoin(without));
        QCOMPARE(starVisit(starList, n), QByteArray::number(n) + '*' + starJoin(without));
    }
}

QTEST_GUILESS_MAIN(TestRecordLists)
#include "tst_recordlists.moc"
