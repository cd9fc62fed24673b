#include "sidebarfixture.h"

#include "app/ui_welcomepanel.h"
#include "widgets/ui_controls.h"
#include "widgets/ui_slide.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

// Fixture tree: root 1 > Work (a) > Projects (b) > Code (c), each with some bookmarks.
class TestCategoryNavigator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshCollection();
    void pathAtStart();
    void damagedPathShowsRoot();
    void goingUpStoresPathAndPointsThrough();
    void enterAndBackKeepsPageAndRow();
    void enterFromTemporaryViewBuildsOwnPath();
    void enterFromNewItemsViewAddsNoDuplicateRow();
    void saveAndExitStoresPosition();

private:
    struct Tree
    {
        int work = 0, projects = 0, code = 0;
    };
    static Tree buildTree(SidebarFixture &f);
    static QString followError(const SidebarFixture &f);
};

TestCategoryNavigator::Tree TestCategoryNavigator::buildTree(SidebarFixture &f)
{
    Tree t;
    f.collection.addBookmarks(1, 3, "Root");
    t.work = f.collection.addCategory(1, "Work");
    t.projects = f.collection.addCategory(t.work, "Projects");
    f.collection.addBookmarks(t.work, 700, "Work");
    t.code = f.collection.addCategory(t.projects, "Code");
    f.collection.addBookmarks(t.projects, 20, "Projects");
    f.collection.addBookmarks(t.code, 5, "Code");
    return t;
}

// The category bar right under the path list, the hover area as tall as its rows, the bookmark
// area right under the bar.
QString TestCategoryNavigator::followError(const SidebarFixture &f)
{
    const int rows = f.pathList()->rowCount();
    if (f.pathList()->y() != 158 || f.pathList()->height() != 2 + 21 * rows)
        return QStringLiteral("path list at %1, %2 tall for %3 rows")
            .arg(f.pathList()->y())
            .arg(f.pathList()->height())
            .arg(rows);
    if (f.bar()->y() != 160 + 21 * rows)
        return QStringLiteral("category bar at %1 for %2 rows").arg(f.bar()->y()).arg(rows);
    if (f.views()->pathPanel()->area()->height() != 21 * rows)
        return QStringLiteral("path hover area %1 tall").arg(f.views()->pathPanel()->area()->height());
    if (f.views()->bookmarkPanel()->area()->y() != f.bar()->y() + 42)
        return QStringLiteral("bookmark area at %1").arg(f.views()->bookmarkPanel()->area()->y());
    return {};
}

void TestCategoryNavigator::freshCollection()
{
    SidebarFixture f;
    f.collection.close();
    f.platform = std::make_unique<FakePlatform>(f.collection.programFolder());
    f.window = std::make_unique<SidebarWindow>(*f.platform);
    QCOMPARE(f.window->start().road, StartupDecision::Road::Welcome);
    Q_EMIT f.window->welcomePanel()->startRequested();
    QVERIFY(f.window->collection()->table().count() == 2);

    QCOMPARE(f.pathList()->rowCount(), 0);
    QCOMPARE(f.pathList()->height(), 2);
    QCOMPARE(f.bar()->title(), QStringLiteral("我的收藏"));
    QCOMPARE(f.bar()->titleColor(), QColor(0, 0, 0));
    QCOMPARE(f.bar()->y(), 160);
    QCOMPARE(f.views()->head()->geometry(), QRect(0, 0, 260, 160));
    QCOMPARE(f.list()->rowCount(), 0);
    QCOMPARE(f.list()->height(), 2);
    QVERIFY(f.scrollBar()->isHidden());
    QCOMPARE(f.total(), QStringLiteral("0"));
    QString error = followError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The scroll bar reaches from the bookmark area down to the bottom bar.
    QCOMPARE(f.scrollBar()->y(), 201);
    QCOMPARE(f.scrollBar()->y() + f.scrollBar()->height(), 1080 - 34);
}

void TestCategoryNavigator::pathAtStart()
{
    SidebarFixture f;
    const Tree t = buildTree(f);
    f.collection.setPath("1@" + QByteArray::number(t.work) + '@' + QByteArray::number(t.projects) + '@');
    QVERIFY(f.start());

    QCOMPARE(f.state().CurrentCategory, t.projects);
    QCOMPARE(f.state().OpenCategory, t.projects);
    QCOMPARE(f.bar()->title(), QStringLiteral("Projects"));
    QCOMPARE(f.pathList()->trail().numbers(), (QList<int>{1, t.work}));
    QCOMPARE(f.pathList()->name(0), QStringLiteral("我的收藏"));
    QCOMPARE(f.pathList()->name(1), QStringLiteral("Work"));
    QCOMPARE(f.list()->rowCount(), 21);
    QString error = followError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Hovering a path row shows its name over it.
    f.views()->pathPanel()->hoverAt(21 + 3);
    QLabel *pointer = f.views()->pathPanel()->pointer();
    QCOMPARE(f.views()->pathPanel()->hoverPathRow(), 1);
    QCOMPARE(pointer->text(), QStringLiteral("Work"));
    QCOMPARE(pointer->geometry(), QRect(0, 181, 260, 21));
}

void TestCategoryNavigator::damagedPathShowsRoot()
{
    SidebarFixture f;
    const Tree t = buildTree(f);
    const int bookmark = f.collection.addBookmark(t.work, "Not a category");
    f.collection.setPath("1@" + QByteArray::number(t.work) + '@' + QByteArray::number(bookmark) + '@');
    QVERIFY(f.start());
    QCOMPARE(f.state().CurrentCategory, 1);
    QCOMPARE(f.pathList()->rowCount(), 0);
    QCOMPARE(f.state().CurrentPath, QByteArray("1@"));
}

// Path 1@Work@Projects@: clicking the root's row removes both rows, shows the root's list, stores
// "1@", and the hover pointer names the category gone down through, where the root was left.
void TestCategoryNavigator::goingUpStoresPathAndPointsThrough()
{
    SidebarFixture f;
    const Tree t = buildTree(f);
    f.collection.setPath("1@" + QByteArray::number(t.work) + '@' + QByteArray::number(t.projects) + '@');
    f.collection.setInt(1, "k", 300);
    f.collection.setInt(1, "h", 2);
    QVERIFY(f.start());
    f.bookmarks()->setScrollPosition(4);
    const int releases = f.platform->releaseCount;

    f.goUpTo(0);
    QCOMPARE(f.state().CurrentCategory, 1);
    QCOMPARE(f.state().OpenCategory, 1);
    QCOMPARE(f.pathList()->rowCount(), 0);
    QCOMPARE(f.bar()->title(), QStringLiteral("我的收藏"));
    QCOMPARE(f.list()->rowCount(), 4);
    QCOMPARE(f.scrollBar()->value(), 2);
    QCOMPARE(f.record(1).path, QByteArray("1@"));
    QCOMPARE(f.collection.text(1, "e"), QByteArray("1@"));
    QCOMPARE(f.state().CurrentPath, QByteArray("1@"));
    // The category left keeps its position.
    QCOMPARE(f.collection.integer(t.projects, "h"), 4);
    QLabel *pointer = static_cast<QLabel *>(f.hoverPointer());
    QCOMPARE(pointer->text(), QStringLiteral("Work"));
    QCOMPARE(pointer->y(), 300);
    QCOMPARE(f.views()->pathPanel()->pointer()->y(), -100);
    QString error = followError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(f.platform->releaseCount, releases + 1);
    // The scroll bar slides back in from the right edge.
    QCOMPARE(f.scrollBar()->x(), 260);
    QVERIFY(f.bookmarks()->isSliding());
    f.bookmarks()->scrollBarSlide()->finish();
    QCOMPARE(f.scrollBar()->x(), 241);
}

void TestCategoryNavigator::enterAndBackKeepsPageAndRow()
{
    SidebarFixture f;
    const Tree t = buildTree(f);
    f.collection.setPath("1@" + QByteArray::number(t.work) + '@');
    QVERIFY(f.start());
    Q_EMIT f.bar()->nextPageClicked();
    f.bookmarks()->setScrollPosition(150);
    QCOMPARE(f.position(), QStringLiteral("650"));
    Q_EMIT f.views()->bookmarkPanel()->area()->hovered(QPoint(100, 50));
    const int pointerTop = f.hoverPointer()->y();

    f.enter(t.projects);
    QCOMPARE(f.state().CurrentCategory, t.projects);
    QCOMPARE(f.state().OpenCategory, t.projects);
    QCOMPARE(f.pathList()->trail().numbers(), (QList<int>{1, t.work}));
    QCOMPARE(f.pathList()->name(1), QStringLiteral("Work"));
    QCOMPARE(f.bar()->title(), QStringLiteral("Projects"));
    const QByteArray path = "1@" + QByteArray::number(t.work) + '@' + QByteArray::number(t.projects) + '@';
    QCOMPARE(f.collection.text(1, "e"), path);
    QCOMPARE(f.collection.integer(t.work, "h"), 650);
    QCOMPARE(f.collection.integer(t.work, "k"), pointerTop);
    QCOMPARE(f.state().CurrentPage, 0);
    QCOMPARE(f.list()->rowCount(), 21);
    QString error = followError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    f.goUpTo(1);
    QCOMPARE(f.state().CurrentCategory, t.work);
    QCOMPARE(f.state().CurrentPage, 1);
    QCOMPARE(f.scrollBar()->value(), 150);
    QCOMPARE(f.position(), QStringLiteral("650"));
    QCOMPARE(f.list()->rowCount(), 201);
    QVERIFY(f.previousShown());
    QCOMPARE(f.hoverPointer()->y(), pointerTop);
    QCOMPARE(static_cast<QLabel *>(f.hoverPointer())->text(), QStringLiteral("Projects"));
    QCOMPARE(f.collection.text(1, "e"), "1@" + QByteArray::number(t.work) + '@');
    error = followError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// From the recent-visits or search view (CurrentCategory -1), the path comes from the entered
// category's own location, whatever the path list held.
void TestCategoryNavigator::enterFromTemporaryViewBuildsOwnPath()
{
    SidebarFixture f;
    const Tree t = buildTree(f);
    f.collection.setInt(t.code, "h", 3);
    QVERIFY(f.start());
    // As a temporary view leaves it: the category shown pushed as the last path row.
    f.navigator()->pushPathRow(1, QStringLiteral("我的收藏"));
    f.state().CurrentCategory = -1;
    f.views()->head()->searchBox()->setText(QStringLiteral("co"));

    f.enter(t.code);
    QCOMPARE(f.state().CurrentCategory, t.code);
    QCOMPARE(f.state().OpenCategory, t.code);
    QCOMPARE(f.pathList()->trail().numbers(), (QList<int>{1, t.work, t.projects}));
    QCOMPARE(f.bar()->title(), QStringLiteral("Code"));
    QCOMPARE(f.views()->head()->searchBox()->text(), QString());
    QCOMPARE(f.list()->rowCount(), 5);
    QCOMPARE(f.scrollBar()->value(), 0);
    // The position is noted in memory only; the path is stored so it names the category shown.
    QCOMPARE(f.record(t.code).listPosition, 0);
    QCOMPARE(f.collection.integer(t.code, "h"), 3);
    const QByteArray path = "1@" + QByteArray::number(t.work) + '@' + QByteArray::number(t.projects) + '@' +
                            QByteArray::number(t.code) + '@';
    QCOMPARE(f.state().CurrentPath, path);
    QCOMPARE(f.collection.text(1, "e"), path);
    const QString error = followError(f);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestCategoryNavigator::enterFromNewItemsViewAddsNoDuplicateRow()
{
    SidebarFixture f;
    const Tree t = buildTree(f);
    f.collection.setPath("1@" + QByteArray::number(t.work) + '@');
    QVERIFY(f.start());
    // The new-items view opened from Work: Work is the pushed last path row, the title "新".
    f.navigator()->pushPathRow(t.work, QStringLiteral("Work"));
    f.navigator()->setTitle(QStringLiteral("新"), CategoryBar::newItemsColor());
    f.state().CurrentCategory = 2;

    f.enter(t.projects);
    QCOMPARE(f.pathList()->trail().numbers(), (QList<int>{1, t.work}));
    QCOMPARE(f.bar()->titleColor(), QColor(0, 0, 0));
    QCOMPARE(f.collection.text(1, "e"), "1@" + QByteArray::number(t.work) + '@' + QByteArray::number(t.projects) + '@');
}

// Leaving from the third page scrolled to row 120 keeps 1120 in the category's h.
void TestCategoryNavigator::saveAndExitStoresPosition()
{
    SidebarFixture f;
    const int folder = f.collection.addCategory(1, "Folder");
    f.collection.addBookmarks(folder, 1200);
    f.collection.setPath("1@" + QByteArray::number(folder) + '@');
    QVERIFY(f.start());
    Q_EMIT f.bar()->nextPageClicked();
    Q_EMIT f.bar()->nextPageClicked();
    f.bookmarks()->setScrollPosition(120);
    QCOMPARE(f.position(), QStringLiteral("1120"));

    QSignalSpy finished(f.window.get(), &SidebarWindow::finished);
    f.window->SaveAndExit();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(f.collection.integer(folder, "h"), 1120);
}

QTEST_MAIN(TestCategoryNavigator)
#include "tst_categorynavigator.moc"
