#include "views/sidebarfixture.h"

#include "app/ui_autohide.h"
#include "app/ui_backdropwindow.h"
#include "views/ui_pickuppopup.h"
#include "widgets/ui_slide.h"

#include <QTest>

class TestAutoHide : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutOnWideScreen();
    void watchBounds_data();
    void watchBounds();
    void watchRunsOnItsTimer();
    void pullTabSlidesDown();
    void pullTabWhileShownChangesNothing();
    void returnFromPullTab();
    void heldEntriesFollowTheSidebar();
};

namespace {
bool startedWithEntries(SidebarFixture &f)
{
    f.collection.addBookmarks(1, 10);
    return f.start();
}
} // namespace

void TestAutoHide::layoutOnWideScreen()
{
    SidebarFixture f;
    QVERIFY(startedWithEntries(f));
    QCOMPARE(f.window->backdrop()->x(), 810);
    QCOMPARE(f.window->geometry(), QRect(830, 0, 260, 1080));
    QCOMPARE(f.window->pullTab()->x(), 810);
    QCOMPARE(f.window->pullTab()->size(), QSize(300, 30));
    QCOMPARE(f.window->bottomBar()->geometry(), QRect(0, 1046, 260, 366));
    QCOMPARE(f.views()->head()->y(), 0);
    QCOMPARE(f.pathList()->y(), 158);
    QCOMPARE(f.views()->pathPanel()->area()->y(), 160);
    QCOMPARE(f.views()->bookmarkPanel()->area()->height(), 1080);
    QVERIFY(f.window->autoHide()->isArmed());
}

// The sidebar stays while the pointer is at most 50 pixels left of the backdrop and at most
// 350 pixels right of its left edge, at any height.
void TestAutoHide::watchBounds_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<bool>("stays");

    QTest::newRow("759 hides") << QPoint(759, 500) << false;
    QTest::newRow("760 stays") << QPoint(760, 500) << true;
    QTest::newRow("1160 stays") << QPoint(1160, 500) << true;
    QTest::newRow("1161 hides") << QPoint(1161, 500) << false;
    QTest::newRow("760 at the top edge") << QPoint(760, 0) << true;
    QTest::newRow("1160 far below the screen") << QPoint(1160, 4000) << true;
    QTest::newRow("1161 at the top edge") << QPoint(1161, 0) << false;
    QTest::newRow("screen's left edge") << QPoint(0, 300) << false;
}

void TestAutoHide::watchBounds()
{
    QFETCH(QPoint, pointer);
    QFETCH(bool, stays);

    SidebarFixture f;
    QVERIFY(startedWithEntries(f));
    AutoHide *watch = f.window->autoHide();
    f.platform->movePointer(pointer);
    watch->check();
    QCOMPARE(f.window->isVisible(), stays);
    QCOMPARE(f.window->backdrop()->isVisible(), stays);
    QCOMPARE(f.window->pullTab()->isVisible(), !stays);
    QCOMPARE(watch->isArmed(), stays);
}

void TestAutoHide::watchRunsOnItsTimer()
{
    SidebarFixture f;
    QVERIFY(startedWithEntries(f));
    QCOMPARE(f.window->autoHide()->watchTimer()->interval(), 100);
    f.window->autoHide()->watchTimer()->setInterval(0);
    f.platform->movePointer(QPoint(100, 100));
    QTRY_VERIFY(!f.window->isVisible());
    QVERIFY(f.window->pullTab()->isVisible());
}

void TestAutoHide::pullTabSlidesDown()
{
    SidebarFixture f;
    QVERIFY(startedWithEntries(f));
    AutoHide *watch = f.window->autoHide();
    PullTab *tab = f.window->pullTab();
    f.platform->movePointer(QPoint(1500, 10));
    watch->check();
    // The slide runs on a timer: the handler returns at once, with the tab still above the screen.
    QCOMPARE(tab->y(), -30);
    QVERIFY(watch->isSliding());
    QCOMPARE(watch->slide()->stepInterval(), 5);
    watch->slide()->setStepInterval(0);
    QTRY_COMPARE(tab->y(), 0);
    QVERIFY(!watch->isSliding());
    QCOMPARE(watch->slideStepsDone(), 30);
    QCOMPARE(tab->x(), 810);
}

void TestAutoHide::pullTabWhileShownChangesNothing()
{
    SidebarFixture f;
    QVERIFY(startedWithEntries(f));
    const QPoint pointer(900, 400);
    f.platform->movePointer(pointer);
    Q_EMIT f.window->pullTab()->pointerEntered();
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->backdrop()->isVisible());
    QVERIFY(!f.window->pullTab()->isVisible());
    QCOMPARE(f.platform->pointerPosition(), pointer);
    QVERIFY(f.window->autoHide()->isArmed());
}

void TestAutoHide::returnFromPullTab()
{
    SidebarFixture f;
    QVERIFY(startedWithEntries(f));
    AutoHide *watch = f.window->autoHide();
    PullTab *tab = f.window->pullTab();
    f.platform->movePointer(QPoint(1500, 10));
    watch->check();
    QVERIFY(!f.window->isVisible());
    tab->move(0, tab->y());

    // Touching the tab in the middle of its slide brings everything back at once.
    Q_EMIT tab->pointerEntered();
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->backdrop()->isVisible());
    QVERIFY(!tab->isVisible());
    QCOMPARE(tab->x(), 810);
    QVERIFY(!watch->isSliding());
    QCOMPARE(f.platform->pointerPosition(), QPoint(830 + 150, 1));
    QVERIFY(watch->isArmed());
    // The pointer placed there keeps the sidebar.
    watch->check();
    QVERIFY(f.window->isVisible());
}

// Held entries: the popup hides and returns with the sidebar, and the insertion line blinks.
void TestAutoHide::heldEntriesFollowTheSidebar()
{
    SidebarFixture f;
    f.collection.addBookmarks(1, 10);
    for (int n : f.collection.addBookmarks(2, 2, "Held"))
        f.collection.setBool(n, "n", true);
    QVERIFY(f.start());
    PickupPopup *popup = f.window->pickupPopup();
    QVERIFY(f.state().PickupPending);
    QVERIFY(popup->isVisible());
    QVERIFY(f.hoverPointer()->isHidden());
    QCOMPARE(f.window->blinkTimer()->interval(), 500);
    QVERIFY(f.window->blinkTimer()->isActive());
    QWidget *line = f.views()->bookmarkPanel()->insertionLine();
    const bool shown = line->isVisible();
    f.window->blinkTimer()->setInterval(0);
    QTRY_COMPARE(line->isVisible(), !shown);

    f.platform->movePointer(QPoint(1500, 10));
    f.window->autoHide()->check();
    QVERIFY(!popup->isVisible());
    Q_EMIT f.window->pullTab()->pointerEntered();
    QVERIFY(popup->isVisible());
}

QTEST_MAIN(TestAutoHide)
#include "tst_autohide.moc"
