#include "search/searchplan.h"

#include <QTest>

Q_DECLARE_METATYPE(SearchPlan::Then)
Q_DECLARE_METATYPE(SearchMode)

class TestSearchPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plan_data();
    void plan();
    void captions_data();
    void captions();
};

void TestSearchPlan::plan_data()
{
    using Then = SearchPlan::Then;
    QTest::addColumn<int>("currentCategory");
    QTest::addColumn<bool>("textEmpty");
    QTest::addColumn<bool>("leaveView");
    QTest::addColumn<Then>("then");

    QTest::newRow("category, first character") << 7 << false << false << Then::Start;
    QTest::newRow("root, first character") << 1 << false << false << Then::Start;
    QTest::newRow("category, box emptied by a switch") << 7 << true << false << Then::Nothing;
    QTest::newRow("search view, more text") << -1 << false << false << Then::Refine;
    QTest::newRow("search view, emptied") << -1 << true << true << Then::Nothing;
    QTest::newRow("new-items view, text") << 2 << false << true << Then::Start;
    QTest::newRow("new-items view, emptied") << 2 << true << true << Then::Nothing;
}

void TestSearchPlan::plan()
{
    QFETCH(int, currentCategory);
    QFETCH(bool, textEmpty);
    QFETCH(bool, leaveView);
    QFETCH(SearchPlan::Then, then);

    const SearchPlan::Steps steps = SearchPlan::Plan(currentCategory, textEmpty);
    QCOMPARE(steps.leaveView, leaveView);
    QCOMPARE(steps.then, then);
}

void TestSearchPlan::captions_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<SearchMode>("mode");
    QTest::addColumn<QString>("toggled");

    QTest::newRow("title") << QStringLiteral("标题") << SearchMode::Title << QStringLiteral("地址");
    QTest::newRow("address") << QStringLiteral("地址") << SearchMode::Address << QStringLiteral("标题");
    // Only the address caption means addresses; anything else searches titles.
    QTest::newRow("other caption") << QStringLiteral("地") << SearchMode::Title << QStringLiteral("地址");
    QTest::newRow("empty caption") << QString() << SearchMode::Title << QStringLiteral("地址");
}

void TestSearchPlan::captions()
{
    QFETCH(QString, caption);
    QFETCH(SearchMode, mode);
    QFETCH(QString, toggled);

    QCOMPARE(SearchPlan::ModeOf(caption), mode);
    QCOMPARE(SearchPlan::ToggledCaption(caption), toggled);
}

QTEST_GUILESS_MAIN(TestSearchPlan)
#include "tst_searchplan.moc"
