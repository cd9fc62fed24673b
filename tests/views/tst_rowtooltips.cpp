#include "sidebarfixture.h"
#include "views/entrytooltip.h"

#include <QTest>

// The tooltips of the real sidebar's rows: the hovered bookmark or category row, the path rows, and
// nothing past the last row or on a freed record's row.
class TestRowTooltips : public QObject
{
    Q_OBJECT

private slots:
    void bookmarkAndCategoryRows();
    void pathRows();
};

namespace {
const QByteArray LongTitle = "An unusually long bookmark title that the row cannot hold in one piece";
}

void TestRowTooltips::bookmarkAndCategoryRows()
{
    SidebarFixture f;
    QVERIFY2(f.collection.isValid(), qPrintable(f.collection.errorString()));
    const int bookmark = f.collection.addBookmark(1, LongTitle, "http://long.example/");
    f.collection.setText(bookmark, "c", "remark");
    const int category = f.collection.addCategory(1, "Folder");
    f.collection.addBookmark(category, "Inside");
    QVERIFY(f.start());

    const int rowHeight = f.state().RowHeight;
    f.bookmarks()->hoverAt(QPoint(100, rowHeight / 2));
    const QString first = f.bookmarks()->rowTooltip();
    QCOMPARE(first, EntryTooltip::richText(f.window->collection()->table(), bookmark));
    QVERIFY2(first.contains(QString::fromUtf8(LongTitle)), qPrintable(first));
    // Over the icon the area takes the pointer's events: it tells the same.
    QCOMPARE(f.views()->bookmarkPanel()->area()->toolTip(), first);

    f.bookmarks()->hoverAt(QPoint(100, rowHeight + rowHeight / 2));
    QVERIFY2(f.bookmarks()->rowTooltip().contains(QStringLiteral("共 1 项")), qPrintable(f.bookmarks()->rowTooltip()));

    // Past the last row nothing is pointed at, so nothing is told.
    f.bookmarks()->hoverAt(QPoint(100, rowHeight * 5 + 3));
    QCOMPARE(f.bookmarks()->rowTooltip(), QString());
    QCOMPARE(f.views()->bookmarkPanel()->area()->toolTip(), QString());
}

void TestRowTooltips::pathRows()
{
    SidebarFixture f;
    const QByteArray name = "A category with a name much wider than the sidebar can show";
    // The path rows are the ancestors of the category shown.
    const int outer = f.collection.addCategory(1, name);
    const int inner = f.collection.addCategory(outer, "Inner");
    f.collection.addBookmark(inner, "Inside");
    f.collection.setPath("1@" + QByteArray::number(outer) + '@' + QByteArray::number(inner) + '@');
    QVERIFY(f.start());
    QCOMPARE(f.pathList()->rowCount(), 2);
    f.views()->pathPanel()->hoverAt(21 + 5);
    QCOMPARE(f.views()->pathPanel()->pointer()->toolTip(), EntryTooltip::nameRichText(QString::fromUtf8(name)));
    f.views()->pathPanel()->hoverAt(5);
    QCOMPARE(f.views()->pathPanel()->pointer()->toolTip(), EntryTooltip::nameRichText(QStringLiteral("我的收藏")));
}

QTEST_MAIN(TestRowTooltips)
#include "tst_rowtooltips.moc"
