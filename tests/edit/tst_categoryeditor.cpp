#include "edit/ui_categoryeditor.h"

#include "editfixture.h"
#include "fakeeditorhost.h"
#include "store/recordlists.h"
#include "widgets/sessionstate.h"

#include <QLineEdit>
#include <QTest>

// The editor on a sidebar-sized window over: 1 holds 3 "Work" and 6 "Empty"; 3 holds bookmark 4
// (slot 2) and category 5, which holds bookmark 7. The recent visits name 4, 7 and 8 (a bookmark of
// the new-items list).
class TestCategoryEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void addingWithoutNameThenYesDoesNothing();
    void addedCategoryGoesToThePickupPopup_data();
    void addedCategoryGoesToThePickupPopup();
    void rename();
    void deleteEmptyAfterGoingBack();
    void declinedNotEmptyQuestionLeavesEverything();
    void deleteWithContents();
    void categoryOnTheOpenPathStays();

private:
    void click(const char *name);
    void type(const QString &text) { child<QLineEdit>("fl标题编辑框")->setText(text); }
    template <typename T> T *child(const char *name) const { return m_editor->findChild<T *>(QString::fromUtf8(name)); }
    bool visible(const char *name) const { return child<QWidget>(name)->isVisibleTo(m_editor); }
    QList<QByteArray> snapshot() const;

    std::unique_ptr<EditFixture> m_f;
    std::unique_ptr<QWidget> m_window;
    SessionState m_state;
    FakeEditorHost m_host;
    CategoryEditor *m_editor = nullptr;
    QWidget *m_partner = nullptr;
};

void TestCategoryEditor::init()
{
    m_f = std::make_unique<EditFixture>();
    TestCollection &t = m_f->files;
    QVERIFY2(t.isValid(), qPrintable(t.errorString()));
    QCOMPARE(t.addCategory(1, "Work"), 3);
    QCOMPARE(t.addBookmark(3, "B4", "http://4/", 2), 4);
    QCOMPARE(t.addCategory(3, "Sub"), 5);
    QCOMPARE(t.addCategory(1, "Empty"), 6);
    QCOMPARE(t.addBookmark(5, "B7", "http://7/"), 7);
    QCOMPARE(t.addBookmark(2, "B8", "http://8/"), 8);
    t.setText(2, "d", "4*7*8*0*");
    QString error;
    QVERIFY2(m_f->load(&error), qPrintable(error));
    const IconCapture red = EditFixture::picture(Qt::red);
    QCOMPARE(m_f->icons().setBookmarkPicture(0, red.large, red.small), 2);

    m_state = SessionState();
    m_host.calls.clear();
    m_window = std::make_unique<QWidget>();
    m_window->setGeometry(0, 0, 260, 1080);
    m_partner = new QWidget(m_window.get());
    m_editor = new CategoryEditor(m_window.get(), m_state);
    m_editor->setCollection(m_f->collection.get());
    m_editor->setHost(&m_host);
    m_editor->setPartner(m_partner);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestCategoryEditor::cleanup()
{
    m_window.reset();
    if (m_f && m_f->collection)
        m_f->icons().waitForSaves();
    m_f.reset();
}

void TestCategoryEditor::click(const char *name)
{
    QWidget *w = child<QWidget>(name);
    QVERIFY2(w && w->isVisibleTo(m_editor), name);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
}

// Every record in its stored form, to see that nothing at all changed.
QList<QByteArray> TestCategoryEditor::snapshot() const
{
    QList<QByteArray> out;
    for (const EntryRecord &r : m_f->collection->table()) {
        out.append(r.title + '|' + r.addressOrChildren + '|' + r.remark + '|' + r.searchKey + '|' + r.path + '|' +
                   QByteArray::number(r.parent) + '|' + QByteArray::number(r.imageIndex) + '|' +
                   QByteArray::number(r.isFree) + QByteArray::number(r.pickedUp));
    }
    return out;
}

void TestCategoryEditor::addingWithoutNameThenYesDoesNothing()
{
    m_editor->openForNew();
    QCOMPARE(m_editor->notice(), QStringLiteral("添加新分类?"));
    QVERIFY(visible("fl图形按钮y") && visible("fl图形按钮n"));
    QVERIFY(!visible("fl图形按钮k") && !visible("fl图形按钮d") && !visible("fl图形按钮c"));
    QCOMPARE(m_editor->geometry(), QRect(0, 160, 260, 1046 - 181 - 2));
    QCOMPARE(child<QWidget>("fl图片框1")->pos(), QPoint(3, (1046 - 181 - 2) / 10));
    QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("fl标题编辑框"));

    const QList<QByteArray> before = snapshot();
    click("fl图形按钮y");
    QCOMPARE(m_editor->notice(), QStringLiteral("请输入分类名称"));
    // The warning replaced the question: Yes does nothing now, even with a name; No closes.
    type(QStringLiteral("Late"));
    click("fl图形按钮y");
    QCOMPARE(m_editor->notice(), QStringLiteral("请输入分类名称"));
    QVERIFY(m_editor->isVisible());
    QCOMPARE(snapshot(), before);
    click("fl图形按钮n");
    QVERIFY(!m_editor->isVisible() && !m_partner->isVisible());
    QCOMPARE(snapshot(), before);
    QVERIFY(m_host.calls.isEmpty());
}

void TestCategoryEditor::addedCategoryGoesToThePickupPopup_data()
{
    QTest::addColumn<bool>("alreadyHolding");
    QTest::newRow("first held entry") << false;
    QTest::newRow("more held already") << true;
}

void TestCategoryEditor::addedCategoryGoesToThePickupPopup()
{
    QFETCH(bool, alreadyHolding);
    m_state.PickupPending = alreadyHolding;
    m_state.CurrentPath = "1@3@";
    m_editor->openForNew();
    type(QStringLiteral("新分类"));
    click("fl图形按钮y");

    QVERIFY(!m_editor->isVisible());
    QVERIFY(m_state.PickupPending);
    const QString pickUp = alreadyHolding ? QStringLiteral("pickUp 9") : QStringLiteral("pickUpFirst 9");
    QCOMPARE(m_host.calls, (QStringList{pickUp, QStringLiteral("fit")}));
    const EntryRecord &r = m_f->rec(9);
    QCOMPARE(r.title, QByteArray("新分类"));
    QCOMPARE(r.parent, 2);
    QCOMPARE(r.path, QByteArray("1@3@"));
    QVERIFY(r.pickedUp && r.isCategory());
    QCOMPARE(m_f->rec(2).remark, alreadyHolding ? QByteArray() : QByteArray("4*7*8*0*"));
    for (const EntryRecord &other : m_f->collection->table())
        QVERIFY(!RecordLists::childNumbers(other.addressOrChildren).contains(9));
}

void TestCategoryEditor::rename()
{
    m_editor->openForRecord(3);
    QCOMPARE(m_editor->notice(), QString());
    QVERIFY(visible("fl图形按钮k") && visible("fl图形按钮d") && visible("fl图形按钮c"));
    QCOMPARE(m_editor->name(), QStringLiteral("Work"));
    type(QString());
    click("fl图形按钮k");
    QCOMPARE(m_editor->notice(), QStringLiteral("请输入标题"));
    QCOMPARE(m_f->rec(3).title, QByteArray("Work"));
    type(QStringLiteral("Arbeit"));
    click("fl图形按钮k");
    QVERIFY(!m_editor->isVisible());
    QCOMPARE(m_f->rec(3).title, QByteArray("Arbeit"));
    QCOMPARE(m_f->rec(3).addressOrChildren, QByteArray("u4u5u"));
    QCOMPARE(m_host.calls, QStringList{QStringLiteral("redraw 3")});

    m_editor->openForRecord(4); // a bookmark: not this editor's
    QVERIFY(!m_editor->isVisible());
}

void TestCategoryEditor::deleteEmptyAfterGoingBack()
{
    m_editor->openForRecord(6);
    click("fl图形按钮d");
    QCOMPARE(m_editor->notice(), QStringLiteral("是否删除分类?"));
    QVERIFY(!child<QWidget>("fl标题编辑框")->isEnabled());
    click("fl图形按钮n");
    QCOMPARE(m_editor->notice(), QString());
    QVERIFY(visible("fl图形按钮k") && child<QWidget>("fl标题编辑框")->isEnabled());
    QVERIFY(!m_f->rec(6).isFree);

    click("fl图形按钮d");
    click("fl图形按钮y");
    QVERIFY(!m_editor->isVisible());
    QVERIFY(m_f->rec(6).isFree);
    QCOMPARE(m_f->rec(1).addressOrChildren, QByteArray("u3u"));
    QCOMPARE(m_host.calls, QStringList{QStringLiteral("remove 6")});
    QVERIFY(child<QWidget>("fl标题编辑框")->isEnabled());
}

void TestCategoryEditor::declinedNotEmptyQuestionLeavesEverything()
{
    const QList<QByteArray> before = snapshot();
    m_editor->openForRecord(3);
    click("fl图形按钮d");
    click("fl图形按钮y");
    QCOMPARE(m_editor->notice(), QStringLiteral("分类存在项目,是否删除?"));
    QVERIFY(m_editor->isVisible());
    QCOMPARE(snapshot(), before);
    click("fl图形按钮n");
    QVERIFY(!m_editor->isVisible() && !m_partner->isVisible());
    QCOMPARE(snapshot(), before);
    QCOMPARE(m_f->rec(1).addressOrChildren, QByteArray("u3u6u"));
    QVERIFY(m_host.calls.isEmpty());
}

void TestCategoryEditor::deleteWithContents()
{
    m_editor->openForRecord(3);
    click("fl图形按钮d");
    click("fl图形按钮y");
    click("fl图形按钮y");
    QVERIFY(!m_editor->isVisible());
    QCOMPARE(m_host.calls, QStringList{QStringLiteral("remove 3")});
    QString error;
    QVERIFY2(m_f->load(&error), qPrintable(error));
    for (int n : {3, 4, 5, 7})
        QVERIFY2(m_f->rec(n).isFree, qPrintable(QString::number(n)));
    QVERIFY(!m_f->rec(6).isFree && !m_f->rec(8).isFree);
    QCOMPARE(m_f->rec(1).addressOrChildren, QByteArray("u6u"));
    QCOMPARE(m_f->rec(2).searchKey, QByteArray("8*0*"));
    QCOMPARE(m_f->slotColour(2), QColor(Qt::white));
}

void TestCategoryEditor::categoryOnTheOpenPathStays()
{
    // Found through the search while its sub-category 5 is open.
    QVERIFY(m_f->writer().setText(1, Field::Path, "1@3@5@"));
    const QList<QByteArray> before = snapshot();
    m_editor->openForRecord(3);
    click("fl图形按钮d");
    click("fl图形按钮y");
    click("fl图形按钮y");
    QCOMPARE(m_editor->notice(), QStringLiteral("分类正在使用,不能删除"));
    click("fl图形按钮y"); // nothing
    QCOMPARE(snapshot(), before);
    click("fl图形按钮n");
    QVERIFY(!m_editor->isVisible());
    QCOMPARE(snapshot(), before);
}

QTEST_MAIN(TestCategoryEditor)
#include "tst_categoryeditor.moc"
