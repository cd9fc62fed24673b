#include "sidebarfixture.h"

#include "store/recordlists.h"
#include "views/paging.h"
#include "views/ui_pickuppopup.h"
#include "widgets/ui_controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

class TestBookmarkView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageAtStart_data();
    void pageAtStart();
    void turningPages();
    void modeSwitchStoresModeAndSizesPopup();
    void modeIsNotStoredInSearchView();
    void hoverPointsAtRows_data();
    void hoverPointsAtRows();
    void wheelStepsScrollTheList();
    void autoScrollStripScrollsOneRow();
    void newCount_data();
    void newCount();
    void temporaryRowsAndRemoval();
};

namespace {

// The geometry rules that hold after every operation on the list.
QString geometryError(const SidebarFixture &f)
{
    const int rh = f.state().RowHeight;
    const int rows = f.list()->rowCount();
    if (f.list()->height() != rows * rh + 2)
        return QStringLiteral("list height %1 for %2 rows of %3").arg(f.list()->height()).arg(rows).arg(rh);
    const int pathRows = f.pathList()->rowCount();
    const int top = 160 + 21 * pathRows + 41 - f.scrollBar()->value() * rh;
    if (f.list()->y() != top)
        return QStringLiteral("list top %1, expected %2").arg(f.list()->y()).arg(top);
    if (f.scrollBar()->maximum() != rows)
        return QStringLiteral("scroll range 0..%1 for %2 rows").arg(f.scrollBar()->maximum()).arg(rows);
    return {};
}

} // namespace

// The page a category opens at: from its entries and its remembered position h.
void TestBookmarkView::pageAtStart_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("firstEntry"); // index of the first row's entry in the category's list
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");

    QTest::newRow("empty category") << 0 << 0 << 0 << 0 << 0 << false << false;
    QTest::newRow("exactly 500") << 500 << 0 << 500 << 0 << 0 << false << false;
    QTest::newRow("501") << 501 << 0 << 500 << 0 << 0 << false << true;
    QTest::newRow("1200 at 1120") << 1200 << 1120 << 200 << 1000 << 120 << true << false;
    QTest::newRow("position beyond the end") << 1200 << 2600 << 0 << 0 << 0 << true << false;
}

void TestBookmarkView::pageAtStart()
{
    QFETCH(int, entries);
    QFETCH(int, h);
    QFETCH(int, rows);
    QFETCH(int, firstEntry);
    QFETCH(int, position);
    QFETCH(bool, previous);
    QFETCH(bool, next);

    SidebarFixture f;
    const int folder = f.collection.addCategory(1, "Folder");
    const QList<int> numbers = f.collection.addBookmarks(folder, entries);
    f.collection.setInt(folder, "h", h);
    f.collection.setBool(folder, "o", true);
    f.collection.setPath("1@" + QByteArray::number(folder) + '@');
    QVERIFY(f.start());

    QCOMPARE(f.state().CurrentCategory, folder);
    QCOMPARE(f.state().RowHeight, 45);
    QCOMPARE(f.list()->rowCount(), rows);
    QCOMPARE(f.total(), QString::number(entries));
    QCOMPARE(f.previousShown(), previous);
    QCOMPARE(f.nextShown(), next);
    QCOMPARE(f.scrollBar()->value(), position);
    QCOMPARE(f.scrollBar()->isHidden(), rows == 0);
    QCOMPARE(f.position(), QString::number(f.state().CurrentPage * 500 + position));
    if (rows > 0) {
        QCOMPARE(f.list()->row(0).number, numbers[firstEntry]);
        QCOMPARE(f.list()->row(rows - 1).number, numbers[firstEntry + rows - 1]);
        QCOMPARE(f.list()->row(0).title, QStringLiteral("Bookmark %1").arg(firstEntry + 1));
    }
    const QString error = geometryError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(f.list()->isVisible());
}

// Forward to a page of one, back again; from an empty page beyond the end, back to the entries.
void TestBookmarkView::turningPages()
{
    SidebarFixture f;
    const QList<int> numbers = f.collection.addBookmarks(1, 1001);
    f.collection.setInt(1, "h", 3000);
    QVERIFY(f.start());
    QCOMPARE(f.state().CurrentPage, 6);
    QCOMPARE(f.list()->rowCount(), 0);

    Q_EMIT f.bar()->previousPageClicked();
    QCOMPARE(f.state().CurrentPage, 2);
    QCOMPARE(f.list()->rowCount(), 1);
    QCOMPARE(f.list()->row(0).number, numbers[1000]);
    QVERIFY(f.previousShown());
    QVERIFY(!f.nextShown());

    Q_EMIT f.bar()->previousPageClicked();
    QCOMPARE(f.state().CurrentPage, 1);
    QCOMPARE(f.list()->rowCount(), 500);
    QVERIFY(f.previousShown());
    QVERIFY(f.nextShown());
    QCOMPARE(f.scrollBar()->value(), 0);
    QCOMPARE(f.position(), QStringLiteral("500"));

    f.bookmarks()->setScrollPosition(30);
    QCOMPARE(f.position(), QStringLiteral("530"));
    Q_EMIT f.bar()->previousPageClicked();
    QCOMPARE(f.state().CurrentPage, 0);
    QVERIFY(!f.previousShown());
    QCOMPARE(f.scrollBar()->value(), 0);
    QCOMPARE(f.list()->row(0).number, numbers[0]);

    Q_EMIT f.bar()->nextPageClicked();
    Q_EMIT f.bar()->nextPageClicked();
    QCOMPARE(f.state().CurrentPage, 2);
    QCOMPARE(f.list()->rowCount(), 1);
    QVERIFY(!f.nextShown());
    // No page after the last: a stray click changes nothing.
    f.bookmarks()->NextPage();
    QCOMPARE(f.state().CurrentPage, 2);
    const QString error = geometryError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestBookmarkView::modeSwitchStoresModeAndSizesPopup()
{
    SidebarFixture f;
    f.collection.addBookmarks(1, 40);
    const QList<int> held = f.collection.addBookmarks(2, 3, "Held");
    for (int n : held)
        f.collection.setBool(n, "n", true);
    f.collection.setBool(1, "o", true);
    f.collection.setInt(1, "h", 7);
    QVERIFY(f.start());
    PickupPopup *popup = f.window->pickupPopup();
    QVERIFY(f.state().PickupPending);
    QCOMPARE(popup->rowCount(), 3);
    QCOMPARE(popup->height(), 138);

    // A left click on the title switches to small icons and remembers it in the category.
    Q_EMIT f.bar()->titleClicked();
    QCOMPARE(f.state().RowHeight, 27);
    QCOMPARE(f.record(1).largeIcons, false);
    QCOMPARE(f.collection.integer(1, "o"), 0);
    QCOMPARE(popup->height(), 84);
    QCOMPARE(popup->rowHeight(), 27);
    QCOMPARE(f.list()->iconList(), &f.window->collection()->icons().smallList());
    QCOMPARE(f.hoverPointer()->geometry().left(), 30);
    QCOMPARE(f.hoverPointer()->size(), QSize(183, 26));
    QCOMPARE(f.scrollBar()->value(), 7);
    QString error = geometryError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // A right click on the icon column switches back.
    Q_EMIT f.views()->bookmarkPanel()->area()->released(Qt::RightButton, QPoint(10, 5));
    QCOMPARE(f.state().RowHeight, 45);
    QCOMPARE(f.record(1).largeIcons, true);
    QCOMPARE(f.collection.integer(1, "o"), 1);
    QCOMPARE(popup->height(), 138);
    QCOMPARE(f.list()->iconList(), &f.window->collection()->icons().largeList());
    QCOMPARE(f.hoverPointer()->geometry().left(), 48);
    QCOMPARE(f.hoverPointer()->size(), QSize(160, 44));
    error = geometryError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // A right click on the title column is a pick-up, not a mode switch.
    QSignalSpy released(f.bookmarks(), &BookmarkView::areaReleased);
    Q_EMIT f.views()->bookmarkPanel()->area()->released(Qt::RightButton, QPoint(45, 5));
    QCOMPARE(f.state().RowHeight, 45);
    QCOMPARE(released.count(), 1);
}

void TestBookmarkView::modeIsNotStoredInSearchView()
{
    SidebarFixture f;
    f.collection.addBookmarks(1, 5);
    QVERIFY(f.start());
    QCOMPARE(f.state().RowHeight, 27);
    f.state().CurrentCategory = -1;
    f.bookmarks()->SwitchMode();
    QCOMPARE(f.state().RowHeight, 45);
    QCOMPARE(f.record(1).largeIcons, false);
    QCOMPARE(f.collection.integer(1, "o"), 0);
}

void TestBookmarkView::hoverPointsAtRows_data()
{
    QTest::addColumn<bool>("large");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("row"); // -1: past the last row
    QTest::addColumn<int>("slot");

    QTest::newRow("large, top row") << true << 0 << 10 << 0 << 0;
    QTest::newRow("large, scrolled by 3") << true << 3 << 100 << 5 << 2;
    QTest::newRow("small, scrolled by 10") << false << 10 << 30 << 11 << 1;
    QTest::newRow("past the last row") << true << 28 << 200 << -1 << 4;
}

void TestBookmarkView::hoverPointsAtRows()
{
    QFETCH(bool, large);
    QFETCH(int, scroll);
    QFETCH(int, y);
    QFETCH(int, row);
    QFETCH(int, slot);

    SidebarFixture f;
    const QList<int> numbers = f.collection.addBookmarks(1, 30);
    f.collection.setBool(1, "o", large);
    QVERIFY(f.start());
    f.bookmarks()->setScrollPosition(scroll);
    // The path pointer is parked by a move over the list.
    QWidget *pathPointer = f.views()->pathPanel()->pointer();
    pathPointer->move(0, 160);

    Q_EMIT f.views()->bookmarkPanel()->area()->hovered(QPoint(100, y));
    QCOMPARE(pathPointer->y(), -100);
    const int rh = large ? 45 : 27;
    const int areaTop = f.bar()->y() + 42;
    if (row < 0) {
        QCOMPARE(f.bookmarks()->hoverRecord(), 0);
        QCOMPARE(f.hoverPointer()->y(), -100);
        return;
    }
    QCOMPARE(f.state().HoverRow, row);
    QCOMPARE(f.bookmarks()->hoverRecord(), numbers[row]);
    QCOMPARE(static_cast<QLabel *>(f.hoverPointer())->text(), QStringLiteral("Bookmark %1").arg(row + 1));
    QCOMPARE(f.hoverPointer()->y(), areaTop + slot * rh + 1);
    // The pointer lies over the row it names.
    const int rowTop = f.list()->y() + 1 + row * rh;
    QVERIFY(f.hoverPointer()->y() >= rowTop && f.hoverPointer()->y() < rowTop + rh);

    // Scrolling parks it until the next move.
    f.bookmarks()->scrollBy(1);
    QCOMPARE(f.hoverPointer()->y(), -100);
}

// Wheel steps reach the list through the search box, the scroll bar, and the window, where the
// steps over the list's transparent surfaces end up (QApplication passes a real wheel event on to the
// parent of a control that leaves it unused).
void TestBookmarkView::wheelStepsScrollTheList()
{
    SidebarFixture f;
    f.collection.addBookmarks(1, 20);
    QVERIFY(f.start());
    const auto turn = [](QWidget *target, int angle) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &event);
    };
    QWidget *searchBox = f.views()->head()->searchBox();
    QWidget *window = f.window.get();
    QWidget *scrollBar = f.scrollBar();

    turn(searchBox, -120); // towards the user
    QCOMPARE(f.scrollBar()->value(), 1);
    turn(window, -240);
    QCOMPARE(f.scrollBar()->value(), 3);
    turn(searchBox, 120);
    QCOMPARE(f.scrollBar()->value(), 2);
    // Over the scroll bar too, one row per step.
    turn(scrollBar, -120);
    QCOMPARE(f.scrollBar()->value(), 3);
    turn(scrollBar, 120);
    QCOMPARE(f.scrollBar()->value(), 2);
    // A fine-grained wheel adds up to whole steps.
    turn(searchBox, -60);
    QCOMPARE(f.scrollBar()->value(), 2);
    turn(searchBox, -60);
    QCOMPARE(f.scrollBar()->value(), 3);
    // The range holds the position.
    turn(searchBox, 120 * 10);
    QCOMPARE(f.scrollBar()->value(), 0);
    turn(window, -120 * 50);
    QCOMPARE(f.scrollBar()->value(), 20);
    const QString error = geometryError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestBookmarkView::autoScrollStripScrollsOneRow()
{
    SidebarFixture f;
    f.collection.addBookmarks(1, 20);
    QVERIFY(f.start());
    ClickLabel *strip = f.views()->head()->autoScrollStrip();
    QTimer *delay = f.bookmarks()->autoScrollTimer();
    QCOMPARE(delay->interval(), 100);
    delay->setInterval(0);
    Q_EMIT strip->hovered(QPoint(10, 10));
    Q_EMIT strip->hovered(QPoint(11, 10));
    QCOMPARE(f.scrollBar()->value(), 0);
    QTRY_COMPARE(f.scrollBar()->value(), 1);
    Q_EMIT strip->hovered(QPoint(12, 10));
    QTRY_COMPARE(f.scrollBar()->value(), 2);
}

void TestBookmarkView::newCount_data()
{
    QTest::addColumn<int>("newItems");
    QTest::addColumn<QString>("shown");

    QTest::newRow("none: nothing, not 0") << 0 << QString();
    QTest::newRow("three") << 3 << QStringLiteral("3");
}

void TestBookmarkView::newCount()
{
    QFETCH(int, newItems);
    QFETCH(QString, shown);

    SidebarFixture f;
    f.collection.addCategory(1, "Folder");
    for (int i = 0; i < newItems; ++i)
        f.collection.addBookmark(2, "New " + QByteArray::number(i));
    QVERIFY(f.start());
    QCOMPARE(f.views()->head()->newCountLabel()->text(), shown);
}

// What the temporary views and the editors use: rows from a list of numbers, and removing a row.
void TestBookmarkView::temporaryRowsAndRemoval()
{
    SidebarFixture f;
    const QList<int> numbers = f.collection.addBookmarks(1, 3);
    f.collection.setBool(numbers[1], "m", true);
    QVERIFY(f.start());
    f.bookmarks()->clearRows();
    f.bookmarks()->appendRows({numbers[2], numbers[1], 999}, BookmarkView::RowNumber::FromRecord);
    QCOMPARE(f.list()->rowCount(), 3);
    QCOMPARE(f.list()->row(0).number, numbers[2]);
    QCOMPARE(f.list()->row(0).title, QStringLiteral("Bookmark 3"));
    QCOMPARE(f.list()->row(1).number, f.record(numbers[1]).number);
    QCOMPARE(f.list()->row(2).number, 0); // names no record

    f.bookmarks()->appendRows({numbers[1]});
    QCOMPARE(f.list()->row(3).number, numbers[1]);

    f.bookmarks()->removeRow(0);
    QCOMPARE(f.list()->rowCount(), 3);
    QCOMPARE(f.list()->height(), 3 * f.state().RowHeight + 2);
    QCOMPARE(f.list()->row(0).number, f.record(numbers[1]).number);

    QCOMPARE(f.bookmarks()->rowOf(numbers[1]), 0);
    QCOMPARE(f.bookmarks()->rowOf(numbers[2]), -1);
    f.bookmarks()->insertRow(0, numbers[0]);
    QCOMPARE(f.list()->rowCount(), 4);
    QCOMPARE(f.list()->row(0).title, QStringLiteral("Bookmark 1"));
    QCOMPARE(f.list()->height(), 4 * f.state().RowHeight + 2);

    // After an edit the rows showing the record take its new title.
    QVERIFY(f.window->collection()->writer().setText(numbers[0], Field::Title, "Renamed"));
    f.bookmarks()->refreshRecord(numbers[0]);
    QCOMPARE(f.list()->row(0).title, QStringLiteral("Renamed"));
    QCOMPARE(f.list()->row(1).title, QStringLiteral("Bookmark 2"));
}

QTEST_MAIN(TestBookmarkView)
#include "tst_bookmarkview.moc"
