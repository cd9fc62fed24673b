/*
 * Drives pick-up and put-down through a real sidebar window that SidebarFixture starts over a
 * collection each test first builds with f.collection. The SidebarClicks helpers click and hover
 * rows; a right click picks a row up, and clickPopup or clickInsertLabel puts what is held down in
 * the shown category. Tests check three layers: the rows shown through rowNumbers, the records in
 * memory through f.record and snapshot, and the database through stored and storedFlag. idleError
 * gathers the screen state expected once nothing is held.
 */
#include "views/sidebarclicks.h"

#include "app/ui_backdropwindow.h"
#include "edit/ui_categoryeditor.h"
#include "edit/ui_clickmap.h"
#include "edit/ui_editorpanels.h"
#include "edit/ui_pickupcontrol.h"
#include "store/recordlists.h"
#include "views/ui_temporaryviews.h"

#include <QLineEdit>
#include <QTest>

using namespace SidebarClicks;

// Picking entries up and putting them down on the real sidebar window.
class TestPickupControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void threeEntriesGoBeforeTheMarkedRowInPickupOrder();
    void belowTheLastRowOfAPageTheyGoToTheEnd();
    void pickedUpCategoryKeepsItsContents();
    void popupHeightFollowsRowsAndMode();
    void insertionLineAndPopupFollowThePointer_data();
    void insertionLineAndPopupFollowThePointer();
    void putDownInATemporaryViewChangesNothing_data();
    void putDownInATemporaryViewChangesNothing();
    void visitsWhileHoldingAreDropped();
    void heldEntriesComeBackAfterARestart();
    void newCategoryFromTheEditor();
    void editorsChangeTheListShown();
    void notIntoAHeldCategory();
};

namespace {

// Record numbers of the rows the list currently holds, in display order; with 600 children only
// the first 500 are there.
QList<int> rowNumbers(const SidebarFixture &f)
{
    QList<int> out;
    for (const BookmarkList::Row &r : f.list()->rows())
        out.append(r.number);
    return out;
}

QByteArray stored(const SidebarFixture &f, int n, const char *field)
{
    // Reads the field from the database behind the window rather than memory, so a test sees
    // whether a change was written.
    return f.window->collection()->database().read(n, field).data();
}

bool storedFlag(const SidebarFixture &f, int n, const char *field)
{
    return f.window->collection()->database().read(n, field).toLogical();
}

// Every record as it is in memory, to see that nothing changed.
QList<QByteArray> snapshot(const SidebarFixture &f)
{
    // Joins every field the pick-up touches, parent and flag included, so any change to any record
    // makes two snapshots differ.
    QList<QByteArray> out;
    for (const EntryRecord &r : f.window->collection()->table()) {
        out.append(r.title + '|' + r.addressOrChildren + '|' + r.remark + '|' + r.searchKey + '|' + r.path + '|' +
                   QByteArray::number(r.parent) + '|' + QByteArray::number(r.pickedUp));
    }
    return out;
}

// The state of the screen after a put-down: nothing held, the popup empty and hidden, the line parked.
QString idleError(const SidebarFixture &f)
{
    // Returns the first mismatch as a message, or empty when idle. An empty popup is one row tall:
    // 45 pixels with large rows, 27 with small, as the height test shows.
    const PickupPopup *popup = f.window->pickupPopup();
    if (f.state().PickupPending)
        return QStringLiteral("still pending");
    if (popup->rowCount() != 0 || popup->isVisible() || popup->height() != f.state().RowHeight)
        return QStringLiteral("popup: %1 rows, %2 tall").arg(popup->rowCount()).arg(popup->height());
    if (f.window->blinkTimer()->isActive())
        return QStringLiteral("blink timer running");
    const BookmarkPanel *panel = f.views()->bookmarkPanel();
    // -100 parks the line and label above the window.
    if (panel->insertionLine()->y() != -100 || panel->insertLabel()->y() != -100)
        return QStringLiteral("insertion line at %1").arg(panel->insertionLine()->y());
    if (f.hoverPointer()->isHidden())
        return QStringLiteral("hover pointer hidden");
    if (!f.list()->isVisible())
        return QStringLiteral("list hidden");
    return {};
}

void clickInsertLabel(const SidebarFixture &f)
{
    // Sends only a button release to the insert label; that alone puts the held entries down.
    release(f.views()->bookmarkPanel()->insertLabel(), Qt::LeftButton);
}

} // namespace

// Three rows picked up from the root and put down in a category before the row the line marks.
void TestPickupControl::threeEntriesGoBeforeTheMarkedRowInPickupOrder()
{
    SidebarFixture f;
    const int folder = f.collection.addCategory(1, "Folder");
    const QList<int> root = f.collection.addBookmarks(1, 6, "Root");
    const QList<int> inFolder = f.collection.addBookmarks(folder, 5, "In");
    f.collection.setBool(1, "o", true);
    QVERIFY(f.start());

    // Rows: Folder, Root 1..6. Each pick-up takes its row out at once.
    clickRow(f, 2, Qt::RightButton); // Root 2
    QVERIFY(f.state().PickupPending);
    QVERIFY(f.window->blinkTimer()->isActive());
    QCOMPARE(f.window->blinkTimer()->interval(), 500);
    QVERIFY(f.hoverPointer()->isHidden());
    QVERIFY(f.window->pickupPopup()->isVisible());
    clickRow(f, 4, Qt::RightButton); // Root 5, now on row 4
    clickRow(f, 1, Qt::RightButton); // Root 1
    const QList<int> held{root[1], root[4], root[0]};
    QCOMPARE(f.window->pickupPopup()->numbers(), held);
    QCOMPARE(rowNumbers(f), (QList<int>{folder, root[2], root[3], root[5]}));
    // The total stays as it was until the list is filled again.
    QCOMPARE(f.total(), QStringLiteral("7"));
    // Record 1 and field "n" already show the removal and the flag before any put-down.
    QCOMPARE(f.record(1).addressOrChildren, RecordLists::uJoin({folder, root[2], root[3], root[5]}));
    for (int n : held)
        QVERIFY(f.record(n).pickedUp && storedFlag(f, n, "n"));

    f.enter(folder);
    // Offset 10 lies in the upper part of a row in both row sizes, so the line marks the top of In
    // 4 and the three go in before inFolder[3]; the folder then holds 8, the total shown.
    f.bookmarks()->setScrollPosition(1);
    hoverRow(f, 3, 10); // upper edge of row 3: In 4
    clickInsertLabel(f);

    const QList<int> expected{inFolder[0], inFolder[1], inFolder[2], root[1],
                              root[4],     root[0],     inFolder[3], inFolder[4]};
    QCOMPARE(f.record(folder).addressOrChildren, RecordLists::uJoin(expected));
    QCOMPARE(stored(f, folder, "b"), RecordLists::uJoin(expected));
    QCOMPARE(rowNumbers(f), expected);
    QCOMPARE(f.total(), QStringLiteral("8"));
    const QByteArray path = "1@" + QByteArray::number(folder) + '@';
    for (int n : held) {
        QCOMPARE(f.record(n).parent, folder);
        QCOMPARE(f.record(n).path, path);
        QVERIFY(!f.record(n).pickedUp);
        QCOMPARE(stored(f, n, "e"), path);
        QVERIFY(!storedFlag(f, n, "n"));
    }
    // The list is shown again where it was.
    QCOMPARE(f.scrollBar()->value(), 1);
    // The scroll position is also kept on the folder record.
    QCOMPARE(f.record(folder).listPosition, 1);
    const QString error = idleError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestPickupControl::belowTheLastRowOfAPageTheyGoToTheEnd()
{
    SidebarFixture f;
    const int folder = f.collection.addCategory(1, "Folder");
    const int loose = f.collection.addBookmark(1, "Loose");
    const QList<int> many = f.collection.addBookmarks(folder, 600);
    QVERIFY(f.start());
    // Row 1 at the root is Loose; entering the folder shows the first page, 500 of its 600
    // children.
    clickRow(f, 1, Qt::RightButton);
    f.enter(folder);
    QCOMPARE(f.list()->rowCount(), 500);
    QVERIFY(f.nextShown());
    f.bookmarks()->setScrollPosition(495);
    // Offset 5 below row 499, the last one loaded, marks no row, so the put-down appends: Loose
    // ends the 601-entry list after the 600th child.
    hoverRow(f, 500, 5);              // under the last row of the first page
    clickRow(f, 500, Qt::LeftButton); // a click past the last row opens nothing
    QVERIFY(f.state().PickupPending);
    f.bookmarks()->setScrollPosition(495);
    hoverRow(f, 500, 5);
    SidebarClicks::clickPopup(f);

    QVERIFY(!f.state().PickupPending);
    const QList<int> children = RecordLists::childNumbers(f.record(folder).addressOrChildren);
    QCOMPARE(children.size(), 601);
    QCOMPARE(children.last(), loose);
    QCOMPARE(children[599], many.last());
    QCOMPARE(f.state().CurrentPage, 0);
}

// A category moves with everything inside it: its list stays, and the paths below it follow.
void TestPickupControl::pickedUpCategoryKeepsItsContents()
{
    SidebarFixture f;
    const int target = f.collection.addCategory(1, "Target");
    const int moved = f.collection.addCategory(1, "Moved");
    const int sub = f.collection.addCategory(moved, "Sub");
    const int site = f.collection.addBookmark(moved, "Site");
    const int deep = f.collection.addBookmark(sub, "Deep");
    QVERIFY(f.start());
    const QByteArray list = f.record(moved).addressOrChildren;

    // Row 1 at the root is Moved; Target is empty, so the put-down there makes Moved its only
    // child.
    clickRow(f, 1, Qt::RightButton);
    QCOMPARE(f.window->pickupPopup()->numbers(), QList<int>{moved});
    f.enter(target);
    clickPopup(f);

    QCOMPARE(f.record(moved).addressOrChildren, list);
    QCOMPARE(f.record(moved).parent, target);
    const QByteArray path = "1@" + QByteArray::number(target) + '@';
    QCOMPARE(f.record(moved).path, path);
    QCOMPARE(f.record(target).addressOrChildren, RecordLists::uJoin({moved}));
    QCOMPARE(f.record(1).addressOrChildren, RecordLists::uJoin({target}));
    // Only Moved was named, yet Sub and Deep get new paths: each keeps its parent, and its path
    // gains Target's number at the same point.
    QCOMPARE(f.record(sub).parent, moved);
    QCOMPARE(f.record(site).parent, moved);
    QCOMPARE(f.record(deep).parent, sub);
    QCOMPARE(f.record(sub).path, path + QByteArray::number(moved) + '@');
    QCOMPARE(f.record(deep).path, path + QByteArray::number(moved) + '@' + QByteArray::number(sub) + '@');

    // And it opens with its contents where it now lies.
    f.enter(moved);
    QCOMPARE(rowNumbers(f), (QList<int>{sub, site}));
    QCOMPARE(f.pathList()->rowCount(), 2);
}

void TestPickupControl::popupHeightFollowsRowsAndMode()
{
    SidebarFixture f;
    f.collection.addBookmarks(1, 10);
    f.collection.setBool(1, "o", true);
    QVERIFY(f.start());
    PickupPopup *popup = f.window->pickupPopup();
    // Large rows: 45 when empty, then 45 per held row plus 3, so 48 for one and 138 for three.
    QCOMPARE(popup->height(), 45);

    clickRow(f, 0, Qt::RightButton);
    QCOMPARE(popup->height(), 48);
    clickRow(f, 0, Qt::RightButton);
    clickRow(f, 0, Qt::RightButton);
    QCOMPARE(popup->height(), 138);
    QCOMPARE(popup->listHeight(), 138);
    // The popup sits 300 pixels right of the backdrop's left edge.
    QCOMPARE(popup->x(), f.window->backdrop()->x() + 300);

    // A title click switches to 27-pixel rows, giving 3 * 27 + 3 = 84; after the put-down the
    // empty popup is one row, 27.
    Q_EMIT f.bar()->titleClicked();
    QCOMPARE(popup->height(), 84);
    QCOMPARE(popup->listHeight(), 84);

    clickPopup(f);
    QCOMPARE(popup->height(), 27);
    const QString error = idleError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestPickupControl::insertionLineAndPopupFollowThePointer_data()
{
    QTest::addColumn<bool>("large");
    QTest::addColumn<int>("offset"); // pixels below the row's top
    QTest::addColumn<bool>("upperEdge");

    // The rows split each row at its half: with 45-pixel rows 22 still marks the upper edge and 23
    // the lower; with 27-pixel rows 10 is upper and 24 lower.
    QTest::newRow("large, 10 into the row") << true << 10 << true;
    QTest::newRow("large, 30 into the row") << true << 30 << false;
    QTest::newRow("large, 22 into the row") << true << 22 << true;
    QTest::newRow("large, 23 into the row") << true << 23 << false;
    QTest::newRow("small, 10 into the row") << false << 10 << true;
    QTest::newRow("small, 24 into the row") << false << 24 << false;
}

void TestPickupControl::insertionLineAndPopupFollowThePointer()
{
    QFETCH(bool, large);
    QFETCH(int, offset);
    QFETCH(bool, upperEdge);

    SidebarFixture f;
    f.collection.addBookmarks(1, 10);
    f.collection.setBool(1, "o", large);
    QVERIFY(f.start());
    clickRow(f, 0, Qt::RightButton);
    const int rh = f.state().RowHeight;
    // Rows start 42 pixels below the bar. Small rows at offset 24: rowTop is areaTop + 81 and the
    // line sits at rowTop + 27, the lower edge.
    const int areaTop = f.bar()->y() + 42;

    hoverRow(f, 3, offset);
    const int rowTop = areaTop + 3 * rh; // the slot's top inside the window, position 0
    const int expected = upperEdge ? rowTop : rowTop + rh;
    QCOMPARE(f.views()->bookmarkPanel()->insertionLine()->y(), expected);
    QCOMPARE(f.views()->bookmarkPanel()->insertionLine()->x(), 0);
    QCOMPARE(f.views()->bookmarkPanel()->insertLabel()->y(), expected);
    QCOMPARE(f.views()->bookmarkPanel()->insertLabel()->x(), 180);
    const PickupPopup *popup = f.window->pickupPopup();
    // The popup is centred on the pointer: its top is half its height above the pointer's y.
    QCOMPARE(popup->y(), rowTop + offset - popup->height() / 2);
    QVERIFY(f.hoverPointer()->isHidden());

    // The line blinks while entries are held.
    QWidget *line = f.views()->bookmarkPanel()->insertionLine();
    const bool shown = line->isVisible();
    QCOMPARE(f.window->blinkTimer()->interval(), 500);
    // Interval 0 makes the timer fire on the next pass of the event loop, and QTRY_COMPARE waits
    // for the line to flip visibility.
    f.window->blinkTimer()->setInterval(0);
    QTRY_COMPARE(line->isVisible(), !shown);
}

void TestPickupControl::putDownInATemporaryViewChangesNothing_data()
{
    QTest::addColumn<bool>("recentView");
    QTest::newRow("recent visits") << true;
    QTest::newRow("new items") << false;
}

void TestPickupControl::putDownInATemporaryViewChangesNothing()
{
    QFETCH(bool, recentView);

    SidebarFixture f;
    const QList<int> root = f.collection.addBookmarks(1, 4);
    f.collection.addBookmark(2, "New");
    f.collection.setText(2, "d", QByteArray::number(root[3]) + "*0*");
    QVERIFY(f.start());
    clickRow(f, 0, Qt::RightButton);
    if (recentView)
        f.window->temporaryViews()->ShowRecentVisits();
    else
        f.window->temporaryViews()->ShowNewItems();
    const QList<QByteArray> before = snapshot(f);
    const QList<int> rows = rowNumbers(f);

    // Hover, popup click and label click are all tried; none changes a record or the rows, and
    // root[0] stays held in the visible popup.
    hoverRow(f, 0, 5);
    clickPopup(f);
    clickInsertLabel(f);
    QCOMPARE(snapshot(f), before);
    QCOMPARE(rowNumbers(f), rows);
    QVERIFY(f.state().PickupPending);
    QCOMPARE(f.window->pickupPopup()->numbers(), QList<int>{root[0]});
    QVERIFY(f.window->pickupPopup()->isVisible());
}

// Visits recorded while entries are held are dropped at the put-down: the visit list comes back from
// the copy taken at the first pick-up.
void TestPickupControl::visitsWhileHoldingAreDropped()
{
    SidebarFixture f;
    const QList<int> root = f.collection.addBookmarks(1, 5);
    const QByteArray visits = QByteArray::number(root[0]) + '*' + QByteArray::number(root[2]) + "*0*";
    f.collection.setText(2, "d", visits);
    QVERIFY(f.start());

    // Picking up row 0, root[0], copies the visit list into the remark, in memory and in field
    // "c", and drops root[0] from the live list.
    clickRow(f, 0, Qt::RightButton);
    QCOMPARE(f.record(2).remark, visits);
    QCOMPARE(stored(f, 2, "c"), visits);
    // The held entry leaves the visit list until the put-down.
    QCOMPARE(f.record(2).searchKey, QByteArray::number(root[2]) + "*0*");
    clickRow(f, 3, Qt::LeftButton); // opens root[4]
    // The visit goes to the front of the live list, and exactly one address is opened on the
    // platform.
    QCOMPARE(f.record(2).searchKey, QByteArray::number(root[4]) + '*' + QByteArray::number(root[2]) + "*0*");
    QCOMPARE(f.platform->openedAddresses.size(), 1);
    clickRow(f, 1, Qt::RightButton); // a second pick-up takes no new copy
    QCOMPARE(f.record(2).remark, visits);

    hoverRow(f, 0, 5);
    clickPopup(f);
    // The put-down restores the copy exactly, dropping the visit to root[4], and clears the remark
    // in memory and in field "c".
    QCOMPARE(f.record(2).searchKey, visits);
    QCOMPARE(stored(f, 2, "d"), visits);
    QCOMPARE(f.record(2).remark, QByteArray());
    QCOMPARE(stored(f, 2, "c"), QByteArray());
}

void TestPickupControl::heldEntriesComeBackAfterARestart()
{
    SidebarFixture f;
    const QList<int> root = f.collection.addBookmarks(1, 6);
    const int folder = f.collection.addCategory(1, "Folder");
    QVERIFY(f.start());
    // Rows run root[0..5] then Folder; taking row 4 then row 1 shifts Folder up to row 4, so the
    // held order is root[4], root[1], Folder.
    clickRow(f, 4, Qt::RightButton);
    clickRow(f, 1, Qt::RightButton);
    clickRow(f, 4, Qt::RightButton); // the folder, now on row 4
    const QList<int> held{root[4], root[1], folder};
    QCOMPARE(f.window->pickupPopup()->numbers(), held);
    f.window->SaveAndExit();
    f.window.reset();

    // A new window on the same platform loads the saved collection; the held entries come back
    // pending, with the popup shown and the line blinking.
    f.window = std::make_unique<SidebarWindow>(*f.platform);
    QCOMPARE(f.window->start().road, StartupDecision::Road::Load);
    PickupPopup *popup = f.window->pickupPopup();
    QVERIFY(f.state().PickupPending);
    // Compared after sorting: only the set of held numbers is checked after a load, not the
    // pick-up order.
    QList<int> back = popup->numbers();
    std::sort(back.begin(), back.end());
    QList<int> expected = held;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(back, expected);
    QVERIFY(popup->isVisible());
    QVERIFY(f.window->blinkTimer()->isActive());
    // Three held rows make the popup 3 * RowHeight + 3 tall, the same rule as before the restart.
    QCOMPARE(popup->height(), 3 * f.state().RowHeight + 3);
    QCOMPARE(rowNumbers(f), (QList<int>{root[0], root[2], root[3], root[5]}));

    // No place was marked since the start: they go to the end, not before a row the line never showed.
    f.bookmarks()->setScrollPosition(3);
    clickPopup(f);
    // The four unheld entries stay first and the list reaches 7, so the three went to the end
    // despite the scroll position.
    QCOMPARE(RecordLists::childNumbers(f.record(1).addressOrChildren).mid(0, 4),
             (QList<int>{root[0], root[2], root[3], root[5]}));
    QCOMPARE(RecordLists::childNumbers(f.record(1).addressOrChildren).size(), 7);
    const QString error = idleError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// The category editor files a new category into the popup; it is put down like any held entry.
void TestPickupControl::newCategoryFromTheEditor()
{
    SidebarFixture f;
    const QList<int> root = f.collection.addBookmarks(1, 3);
    QVERIFY(f.start());
    CategoryEditor *editor = f.window->editors()->categoryEditor();
    // A new category with a title set in the editor's line edit, confirmed by the button looked up
    // by its object name, goes straight into the popup.
    editor->openForNew();
    editor->findChild<QLineEdit *>(QStringLiteral("fl标题编辑框"))->setText(QStringLiteral("Fresh"));
    QWidget *yes = editor->findChild<QWidget *>(QStringLiteral("fl图形按钮y"));
    QTest::mouseClick(yes, Qt::LeftButton, {}, QPoint(5, 5));

    PickupPopup *popup = f.window->pickupPopup();
    // The new category is held but not listed: one popup row with image 0, height RowHeight + 3,
    // while the list keeps its 3 rows.
    QCOMPARE(popup->rowCount(), 1);
    QCOMPARE(popup->rows().first().title, QStringLiteral("Fresh"));
    QCOMPARE(popup->rows().first().image, 0);
    const int fresh = popup->numbers().first();
    QVERIFY(f.state().PickupPending);
    QVERIFY(popup->isVisible());
    QVERIFY(f.window->blinkTimer()->isActive());
    QVERIFY(f.hoverPointer()->isHidden());
    QCOMPARE(popup->height(), f.state().RowHeight + 3);
    QCOMPARE(f.list()->rowCount(), 3);

    // Offset 5 is the upper edge of row 1, so Fresh goes in between root[0] and root[1] and takes
    // record 1 as parent.
    hoverRow(f, 1, 5);
    clickInsertLabel(f);
    QCOMPARE(f.record(1).addressOrChildren, RecordLists::uJoin({root[0], fresh, root[1], root[2]}));
    QCOMPARE(f.record(fresh).parent, 1);
    QCOMPARE(rowNumbers(f), (QList<int>{root[0], fresh, root[1], root[2]}));
    const QString error = idleError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// The editors change the list shown through the window: a rename redraws the row, a deletion takes
// it out and counts the total down.
void TestPickupControl::editorsChangeTheListShown()
{
    SidebarFixture f;
    const int empty = f.collection.addCategory(1, "Empty");
    const int other = f.collection.addCategory(1, "Other");
    const QList<int> root = f.collection.addBookmarks(1, 2);
    QVERIFY(f.start());
    CategoryEditor *editor = f.window->editors()->categoryEditor();
    const auto click = [editor](const char *name) {
        QWidget *w = editor->findChild<QWidget *>(QString::fromUtf8(name));
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    };

    // A left click with the last argument true opens the category editor on that row's record,
    // here Other on row 1.
    clickRow(f, 1, Qt::LeftButton, true);
    QCOMPARE(editor->editedRecord(), other);
    editor->findChild<QLineEdit *>(QStringLiteral("fl标题编辑框"))->setText(QStringLiteral("Renamed"));
    click("fl图形按钮k");
    // Row 1 shows the new title without the category being entered again.
    QCOMPARE(f.list()->row(1).title, QStringLiteral("Renamed"));

    clickRow(f, 0, Qt::LeftButton, true);
    QCOMPARE(editor->editedRecord(), empty);
    // Deleting Empty, the row-0 record, takes it out of the rows and lowers both the total and the
    // scroll maximum to 3.
    click("fl图形按钮d");
    click("fl图形按钮y");
    QCOMPARE(rowNumbers(f), (QList<int>{other, root[0], root[1]}));
    QCOMPARE(f.total(), QStringLiteral("3"));
    QCOMPARE(f.scrollBar()->maximum(), 3);
}

// Held categories never go into themselves or anything inside them: the put-down is refused there
// and works once a category outside them is shown.
void TestPickupControl::notIntoAHeldCategory()
{
    SidebarFixture f;
    const int outer = f.collection.addCategory(1, "Outer");
    const int inner = f.collection.addCategory(outer, "Inner");
    f.collection.addBookmarks(inner, 2);
    const int other = f.collection.addBookmark(1, "Other");
    // Outer was held when the program last ended, while Inner was shown.
    f.collection.setText(1, "b", RecordLists::uJoin({other}));
    f.collection.setBool(outer, "n", true);
    f.collection.setPath("1@" + QByteArray::number(outer) + '@' + QByteArray::number(inner) + '@');
    QVERIFY(f.start());
    QCOMPARE(f.state().CurrentCategory, inner);
    QVERIFY(f.state().PickupPending);
    const QList<QByteArray> before = snapshot(f);

    // Putting down in Inner, and then in Outer after goUpTo(1), leaves every record as it was and
    // keeps Outer held.
    hoverRow(f, 0, 5);
    clickPopup(f);
    QCOMPARE(snapshot(f), before);
    QVERIFY(f.state().PickupPending);
    f.goUpTo(1);
    QCOMPARE(f.state().CurrentCategory, outer);
    const QList<QByteArray> atOuter = snapshot(f);
    clickPopup(f);
    QCOMPARE(snapshot(f), atOuter);

    // goUpTo(0) shows the root; offset 5 on row 0 puts Outer before Other, and Inner keeps Outer
    // as parent and its path, since Outer stays on the same level.
    f.goUpTo(0);
    hoverRow(f, 0, 5);
    clickPopup(f);
    QVERIFY(!f.state().PickupPending);
    QCOMPARE(f.record(1).addressOrChildren, RecordLists::uJoin({outer, other}));
    QCOMPARE(f.record(inner).parent, outer);
    QCOMPARE(f.record(inner).path, "1@" + QByteArray::number(outer) + '@');
}

// QTEST_MAIN rather than the GUI-less variant, since these tests build widgets.
QTEST_MAIN(TestPickupControl)
#include "tst_pickupcontrol.moc"
