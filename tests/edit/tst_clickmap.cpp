#include "views/sidebarclicks.h"

#include "edit/ui_bookmarkeditor.h"
#include "edit/ui_categoryeditor.h"
#include "edit/ui_editorpanels.h"
#include "store/recordlists.h"
#include "views/ui_temporaryviews.h"

#include <QTest>

using namespace SidebarClicks;

// The click map of the bookmark list on the real sidebar window: opening rows, the visit list, the
// editors, and what the hover pointer does.
class TestClickMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void visitsThroughClicks_data();
    void visitsThroughClicks();
    void clickBelowTheLastRowDoesNothing();
    void categoryTitleEntersWithoutAVisit();
    void iconOpensTheEditorOfTheRow();
    void hoverPointerOpensAndPicksUp();
    void freedRowOfTheRecentViewLeadsNowhere();
};

namespace {

// Record numbers 3..15 as bookmarks "Bookmark 1".. "Bookmark 13" in the root, in that order.
QList<int> addThirteen(SidebarFixture &f)
{
    const QList<int> numbers = f.collection.addBookmarks(1, 13);
    Q_ASSERT(numbers.first() == 3 && numbers.last() == 15);
    return numbers;
}

QByteArray storedRecentList(const SidebarFixture &f)
{
    return f.window->collection()->database().read(2, "d").data();
}

} // namespace

void TestClickMap::visitsThroughClicks_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<int>>("opened"); // record numbers, clicked in this order
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("empty list") << QByteArray("0*") << QList<int>{9} << QByteArray("9*0*");
    QTest::newRow("same bookmark twice") << QByteArray("0*") << QList<int>{7, 7} << QByteArray("7*0*");
    QTest::newRow("new one goes in front") << QByteArray("7*0*") << QList<int>{4} << QByteArray("4*7*0*");
    QTest::newRow("5 when 15 is first") << QByteArray("15*5*0*") << QList<int>{5} << QByteArray("5*15*0*");
    QTest::newRow("15 when 5 is first") << QByteArray("5*15*0*") << QList<int>{15} << QByteArray("15*5*0*");
    QTest::newRow("first one again") << QByteArray("5*15*0*") << QList<int>{5} << QByteArray("5*15*0*");
    QTest::newRow("three, then the oldest") << QByteArray("0*") << QList<int>{3, 4, 5, 3} << QByteArray("3*5*4*0*");
}

void TestClickMap::visitsThroughClicks()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<int>, opened);
    QFETCH(QByteArray, after);

    SidebarFixture f;
    addThirteen(f);
    f.collection.setText(2, "d", before);
    QVERIFY(f.start());

    QStringList addresses;
    for (int n : opened) {
        clickRow(f, n - 3, Qt::LeftButton);
        addresses.append(QStringLiteral("http://example.com/%1").arg(n));
    }
    QCOMPARE(f.record(2).searchKey, after);
    QCOMPARE(storedRecentList(f), after);
    QCOMPARE(f.platform->openedAddresses, addresses);
    // Idle memory goes back after every opening.
    QVERIFY(f.platform->releaseCount >= opened.size());
    // The list shown does not change.
    QCOMPARE(f.state().CurrentCategory, 1);
    QCOMPARE(f.list()->rowCount(), 13);
}

void TestClickMap::clickBelowTheLastRowDoesNothing()
{
    SidebarFixture f;
    addThirteen(f);
    QVERIFY(f.start());
    const int releases = f.platform->releaseCount;
    for (bool onIcon : {false, true}) {
        clickRow(f, 13, Qt::LeftButton, onIcon);
        clickRow(f, 20, Qt::RightButton, onIcon);
    }
    QVERIFY(f.platform->openedAddresses.isEmpty());
    QCOMPARE(f.record(2).searchKey, QByteArray("0*"));
    QCOMPARE(f.platform->releaseCount, releases);
    QVERIFY(!f.window->editors()->bookmarkEditor()->isVisible());
    QVERIFY(!f.state().PickupPending);
    QCOMPARE(f.list()->rowCount(), 13);
}

void TestClickMap::categoryTitleEntersWithoutAVisit()
{
    SidebarFixture f;
    const int site = f.collection.addBookmark(1, "Site", "http://site.example/");
    const int folder = f.collection.addCategory(1, "Folder");
    f.collection.addBookmarks(folder, 4);
    f.collection.setText(2, "d", QByteArray::number(site) + "*0*");
    QVERIFY(f.start());

    clickRow(f, 1, Qt::LeftButton);
    QCOMPARE(f.state().CurrentCategory, folder);
    QCOMPARE(f.bar()->title(), QStringLiteral("Folder"));
    QCOMPARE(f.list()->rowCount(), 4);
    QCOMPARE(f.pathList()->rowCount(), 1);
    QCOMPARE(f.record(2).searchKey, QByteArray::number(site) + "*0*");
    QCOMPARE(storedRecentList(f), QByteArray::number(site) + "*0*");
    QVERIFY(f.platform->openedAddresses.isEmpty());
}

void TestClickMap::iconOpensTheEditorOfTheRow()
{
    SidebarFixture f;
    f.collection.addBookmark(1, "Site", "http://site.example/");
    const int folder = f.collection.addCategory(1, "Folder");
    QVERIFY(f.start());
    CategoryEditor *categories = f.window->editors()->categoryEditor();
    BookmarkEditor *bookmarks = f.window->editors()->bookmarkEditor();

    clickRow(f, 1, Qt::LeftButton, true);
    QVERIFY(categories->isVisible());
    QVERIFY(!bookmarks->isVisible());
    QCOMPARE(categories->editedRecord(), folder);
    QCOMPARE(categories->name(), QStringLiteral("Folder"));
    // Placed by the window's frame: under the head area, down to the bottom bar.
    QCOMPARE(categories->geometry().top(), 160);
    QCOMPARE(categories->height(), f.window->bottomBar()->y() - 158 - 2);
    QCOMPARE(f.state().CurrentCategory, 1);
    categories->closeEditors();

    clickRow(f, 0, Qt::LeftButton, true);
    QVERIFY(bookmarks->isVisible());
    QVERIFY(!categories->isVisible());
    QCOMPARE(bookmarks->title(), QStringLiteral("Site"));
    QCOMPARE(bookmarks->address(), QStringLiteral("http://site.example/"));
    QVERIFY(f.platform->openedAddresses.isEmpty());
    QCOMPARE(f.record(2).searchKey, QByteArray("0*"));
}

void TestClickMap::hoverPointerOpensAndPicksUp()
{
    SidebarFixture f;
    const QList<int> numbers = addThirteen(f);
    QVERIFY(f.start());
    QWidget *pointer = f.hoverPointer();

    hoverRow(f, 2);
    QVERIFY(pointer->y() > 0);
    release(pointer, Qt::LeftButton);
    QCOMPARE(f.platform->openedAddresses, QStringList{QStringLiteral("http://example.com/5")});
    QCOMPARE(f.record(2).searchKey, QByteArray("5*0*"));

    hoverRow(f, 4);
    release(pointer, Qt::RightButton);
    QVERIFY(f.state().PickupPending);
    QCOMPARE(f.window->pickupPopup()->numbers(), QList<int>{numbers[4]});
    QCOMPARE(f.list()->rowCount(), 12);
    QCOMPARE(f.list()->rowOf(numbers[4]), -1);
    QVERIFY(f.record(numbers[4]).pickedUp);
}

// A freed bookmark still named by the visit list (a list written before the bookmark went) shows as
// a row, of record 0 when it was freed during this run: it neither opens nor goes into the visit list,
// where a 0 would end the list early, nor is it picked up or edited.
void TestClickMap::freedRowOfTheRecentViewLeadsNowhere()
{
    SidebarFixture f;
    const QList<int> numbers = addThirteen(f);
    f.collection.setText(2, "d", QByteArray::number(numbers[2]) + '*' + QByteArray::number(numbers[0]) + "*0*");
    f.collection.setBool(numbers[2], "m", true);
    QVERIFY(f.start());
    f.window->temporaryViews()->ShowRecentVisits();
    QCOMPARE(f.list()->rowCount(), 2);

    clickRow(f, 0, Qt::LeftButton);
    clickRow(f, 0, Qt::LeftButton, true);
    clickRow(f, 0, Qt::RightButton);
    QVERIFY(f.platform->openedAddresses.isEmpty());
    QVERIFY(!f.window->editors()->bookmarkEditor()->isVisible());
    QVERIFY(!f.state().PickupPending);
    QCOMPARE(f.record(2).searchKey, QByteArray::number(numbers[2]) + '*' + QByteArray::number(numbers[0]) + "*0*");

    clickRow(f, 1, Qt::LeftButton);
    QCOMPARE(f.platform->openedAddresses, QStringList{QStringLiteral("http://example.com/%1").arg(numbers[0])});
}

QTEST_MAIN(TestClickMap)
#include "tst_clickmap.moc"
