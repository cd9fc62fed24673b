#include "views/sidebarclicks.h"

#include "store/recordlists.h"
#include "views/ui_temporaryviews.h"

#include <QTest>

using namespace SidebarClicks;

// The recent-visits and new-items views on the real sidebar window.
class TestTemporaryViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recentVisits_data();
    void recentVisits();
    void recentViewAndBackRestoresPageAndRow();
    void newItemsFromCategoryAndFromRecentView();
    void newItemsUseTheirOwnIconMode();
    void categoryCalledNewIsStillPushed();
    void labelsOpenTheViews();
};

namespace {

// A geometry rule every view keeps: the list right under the bar at position 0, as tall as its rows.
QString geometryError(const SidebarFixture &f)
{
    const int rh = f.state().RowHeight;
    const int rows = f.list()->rowCount();
    if (f.list()->height() != rows * rh + 2)
        return QStringLiteral("list height %1 for %2 rows").arg(f.list()->height()).arg(rows);
    const int areaTop = f.bar()->y() + 42;
    if (f.list()->y() != areaTop - 1 - f.scrollBar()->value() * rh)
        return QStringLiteral("list top %1 under an area at %2").arg(f.list()->y()).arg(areaTop);
    if (f.scrollBar()->maximum() != rows || f.scrollBar()->isHidden() != (rows == 0))
        return QStringLiteral("scroll range 0..%1 for %2 rows").arg(f.scrollBar()->maximum()).arg(rows);
    if (f.scrollBar()->y() != areaTop - 1 || f.scrollBar()->y() + f.scrollBar()->height() != f.window->bottomBar()->y())
        return QStringLiteral("scroll bar from %1, %2 tall").arg(f.scrollBar()->y()).arg(f.scrollBar()->height());
    return {};
}

QList<int> rowNumbers(const SidebarFixture &f)
{
    QList<int> out;
    for (const BookmarkList::Row &r : f.list()->rows())
        out.append(r.number);
    return out;
}

} // namespace

void TestTemporaryViews::recentVisits_data()
{
    QTest::addColumn<QList<int>>("visits"); // indexes into the bookmarks, newest first

    QTest::newRow("empty list") << QList<int>{};
    QTest::newRow("three") << QList<int>{4, 0, 2};
}

void TestTemporaryViews::recentVisits()
{
    QFETCH(QList<int>, visits);

    SidebarFixture f;
    const int folder = f.collection.addCategory(1, "Folder");
    const QList<int> numbers = f.collection.addBookmarks(folder, 5);
    QByteArray d;
    QList<int> expected;
    for (int i : visits) {
        d += QByteArray::number(numbers[i]) + '*';
        expected.append(numbers[i]);
    }
    f.collection.setText(2, "d", d + "0*");
    f.collection.setPath("1@" + QByteArray::number(folder) + '@');
    QVERIFY(f.start());
    f.bookmarks()->setScrollPosition(2);

    f.window->temporaryViews()->ShowRecentVisits();
    QCOMPARE(f.state().CurrentCategory, -1);
    QCOMPARE(f.state().CurrentPage, 0);
    QCOMPARE(f.bar()->title(), QStringLiteral("最近访问"));
    QCOMPARE(f.bar()->titleColor(), QColor(192, 192, 192));
    QCOMPARE(rowNumbers(f), expected);
    QCOMPARE(f.total(), QString::number(visits.size()));
    QCOMPARE(f.position(), QStringLiteral("0"));
    QCOMPARE(f.scrollBar()->value(), 0);
    QVERIFY(!f.previousShown() && !f.nextShown());
    // The category left is the last path row; its position is noted in memory only.
    QCOMPARE(f.pathList()->rowCount(), 2);
    QCOMPARE(f.pathList()->number(1), folder);
    QCOMPARE(f.pathList()->name(1), QStringLiteral("Folder"));
    QCOMPARE(f.record(folder).listPosition, 2);
    QCOMPARE(f.window->collection()->database().read(folder, "h").toInteger(), 0);
    // The stored path still names the category.
    QCOMPARE(f.record(1).path, "1@" + QByteArray::number(folder) + '@');
    QVERIFY(f.list()->isVisible());
    const QString error = geometryError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Shown again from itself: the rows are read afresh and no path row is added.
    f.window->temporaryViews()->ShowRecentVisits();
    QCOMPARE(f.pathList()->rowCount(), 2);
    QCOMPARE(rowNumbers(f), expected);
}

void TestTemporaryViews::recentViewAndBackRestoresPageAndRow()
{
    SidebarFixture f;
    const int folder = f.collection.addCategory(1, "Folder");
    const QList<int> numbers = f.collection.addBookmarks(folder, 1200);
    f.collection.setPath("1@" + QByteArray::number(folder) + '@');
    f.collection.setText(2, "d", QByteArray::number(numbers[3]) + "*0*");
    QVERIFY(f.start());
    Q_EMIT f.bar()->nextPageClicked();
    Q_EMIT f.bar()->nextPageClicked();
    f.bookmarks()->setScrollPosition(20);
    QCOMPARE(f.state().CurrentPage, 2);
    QCOMPARE(f.position(), QStringLiteral("1020"));

    f.window->temporaryViews()->ShowRecentVisits();
    QCOMPARE(f.list()->rowCount(), 1);
    QVERIFY(!f.previousShown());

    f.goUpTo(1);
    QCOMPARE(f.state().CurrentCategory, folder);
    QCOMPARE(f.pathList()->rowCount(), 1);
    QCOMPARE(f.state().CurrentPage, 2);
    QCOMPARE(f.scrollBar()->value(), 20);
    QCOMPARE(f.position(), QStringLiteral("1020"));
    QCOMPARE(f.list()->row(0).number, numbers[1000]);
    QVERIFY(f.previousShown() && !f.nextShown());
    QCOMPARE(f.bar()->titleColor(), QColor(0, 0, 0));
    const QString error = geometryError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestTemporaryViews::newItemsFromCategoryAndFromRecentView()
{
    SidebarFixture f;
    const int folder = f.collection.addCategory(1, "Folder");
    f.collection.addBookmarks(folder, 3);
    const int older = f.collection.addBookmark(2, "Older");
    const int newer = f.collection.addBookmark(2, "Newer");
    f.collection.setPath("1@" + QByteArray::number(folder) + '@');
    QVERIFY(f.start());

    // From the recent-visits view: no path row for the view left.
    f.window->temporaryViews()->ShowRecentVisits();
    QCOMPARE(f.pathList()->rowCount(), 2);
    f.window->temporaryViews()->ShowNewItems();
    QCOMPARE(f.pathList()->rowCount(), 2);
    QCOMPARE(f.state().CurrentCategory, 2);
    QCOMPARE(f.bar()->title(), QStringLiteral("新"));
    QCOMPARE(f.bar()->titleColor(), QColor(128, 224, 0));
    QCOMPARE(rowNumbers(f), (QList<int>{newer, older}));
    QCOMPARE(f.total(), QStringLiteral("2"));
    QCOMPARE(f.position(), QStringLiteral("0"));
    QString error = geometryError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Again from itself: nothing happens.
    f.bookmarks()->setScrollPosition(1);
    f.window->temporaryViews()->ShowNewItems();
    QCOMPARE(f.scrollBar()->value(), 1);

    // Back to the category, then from the category: one path row for it.
    f.goUpTo(1);
    QCOMPARE(f.state().CurrentCategory, folder);
    QCOMPARE(f.pathList()->rowCount(), 1);
    f.window->temporaryViews()->ShowNewItems();
    QCOMPARE(f.pathList()->rowCount(), 2);
    QCOMPARE(f.pathList()->number(1), folder);
    // And the recent-visits view from the new-items view adds none either.
    f.window->temporaryViews()->ShowRecentVisits();
    QCOMPARE(f.pathList()->rowCount(), 2);
    QCOMPARE(f.state().CurrentCategory, -1);
    error = geometryError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestTemporaryViews::newItemsUseTheirOwnIconMode()
{
    SidebarFixture f;
    f.collection.addBookmarks(1, 3);
    f.collection.addBookmark(2, "New");
    f.collection.setBool(1, "o", false);
    f.collection.setBool(2, "o", true);
    QVERIFY(f.start());
    QCOMPARE(f.state().RowHeight, 27);

    // The recent-visits view keeps the mode it finds.
    f.window->temporaryViews()->ShowRecentVisits();
    QCOMPARE(f.state().RowHeight, 27);
    f.window->temporaryViews()->ShowNewItems();
    QCOMPARE(f.state().RowHeight, 45);
    QCOMPARE(f.list()->height(), 45 + 2);
    f.goUpTo(0);
    QCOMPARE(f.state().RowHeight, 27);
}

// The views are told from categories by number: a category named like the new-items view's title is
// still a category, and goes onto the path.
void TestTemporaryViews::categoryCalledNewIsStillPushed()
{
    SidebarFixture f;
    const int folder = f.collection.addCategory(1, "新");
    f.collection.addBookmarks(folder, 2);
    f.collection.setPath("1@" + QByteArray::number(folder) + '@');
    QVERIFY(f.start());
    f.window->temporaryViews()->ShowRecentVisits();
    QCOMPARE(f.pathList()->rowCount(), 2);
    QCOMPARE(f.pathList()->number(1), folder);
}

void TestTemporaryViews::labelsOpenTheViews()
{
    SidebarFixture f;
    f.collection.addBookmarks(1, 2);
    f.collection.addBookmark(2, "New");
    QVERIFY(f.start());
    release(f.views()->head()->recentLabel(), Qt::RightButton);
    QCOMPARE(f.state().CurrentCategory, 1);
    release(f.views()->head()->recentLabel(), Qt::LeftButton);
    QCOMPARE(f.state().CurrentCategory, -1);
    release(f.views()->head()->newCountLabel(), Qt::LeftButton);
    QCOMPARE(f.state().CurrentCategory, 2);
}

QTEST_MAIN(TestTemporaryViews)
#include "tst_temporaryviews.moc"
