#include "views/sidebarfixture.h"

#include "access/ui_settingspanel.h"
#include "app/ui_geometrydump.h"
#include "edit/ui_editorpanels.h"
#include "views/ui_headarea.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QList<QJsonObject> parse(const QByteArray &dump)
{
    QList<QJsonObject> lines;
    for (const QByteArray &line : dump.split('\n')) {
        if (!line.isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

QList<QJsonObject> named(const QList<QJsonObject> &lines, const QString &name, bool rows = false)
{
    QList<QJsonObject> found;
    for (const QJsonObject &o : lines) {
        if (o.value(QLatin1String("name")).toString() == name && o.contains(QLatin1String("row")) == rows)
            found.append(o);
    }
    return found;
}

QRect rectOf(const QJsonObject &o)
{
    return {o.value(QLatin1String("x")).toInt(), o.value(QLatin1String("y")).toInt(),
            o.value(QLatin1String("w")).toInt(), o.value(QLatin1String("h")).toInt()};
}

} // namespace

// The geometry dump a driver of the real program clicks by: every shown control with its screen
// rectangle, the list rows with their record numbers, nothing hidden and no password.
class TestGeometryDump : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controlsAtTheirScreenRectangles();
    void rowsNameTheirRecords();
    void hiddenControlsAndPasswordsAreLeftOut();
    void keyboardFocusIsMarked();
    void editorBoxesGiveTheirTexts();
    void signalWritesTheFile();
};

void TestGeometryDump::controlsAtTheirScreenRectangles()
{
    SidebarFixture f;
    f.collection.addBookmarks(1, 3);
    QVERIFY(f.start());
    const QList<QJsonObject> lines = parse(GeometryDump::describe(QApplication::topLevelWidgets()));

    // The sidebar hangs at x 830 on a 1920-pixel screen; the add button lies on the toolbar.
    const QList<QJsonObject> add = named(lines, QStringLiteral("图形按钮5"));
    QCOMPARE(add.size(), 1);
    QCOMPARE(rectOf(add.first()), QRect(830 + 4, 100 + 5, 43, 22));
    QCOMPARE(add.first().value(QLatin1String("window")).toString(), QStringLiteral("SidebarWindow"));
    QCOMPARE(add.first().value(QLatin1String("text")).toString(), QStringLiteral("网页"));
    const QList<QJsonObject> quit = named(lines, QStringLiteral("透明标签4"));
    QCOMPARE(quit.size(), 1);
    QCOMPARE(rectOf(quit.first()), QRect(830 + 220, 1080 - 34 + 9, 30, 16));
    QCOMPARE(rectOf(named(lines, QStringLiteral("BackdropWindow")).value(0)).topLeft(), QPoint(810, 0));
}

void TestGeometryDump::rowsNameTheirRecords()
{
    SidebarFixture f;
    const int category = f.collection.addCategory(1, "Folder");
    const QList<int> inside = f.collection.addBookmarks(category, 4, "Inside");
    QVERIFY(f.start());
    f.enter(category);
    const QList<QJsonObject> lines = parse(GeometryDump::describe(QApplication::topLevelWidgets()));

    const QList<QJsonObject> rows = named(lines, QStringLiteral("超级列表框"), true);
    QCOMPARE(rows.size(), inside.size());
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].value(QLatin1String("row")).toInt(), i);
        QCOMPARE(rows[i].value(QLatin1String("number")).toInt(), inside[i]);
        QCOMPARE(rows[i].value(QLatin1String("title")).toString(), QStringLiteral("Inside %1").arg(i + 1));
        const QRect expected = f.list()->rowRect(i).translated(f.list()->mapToGlobal(QPoint(0, 0)));
        QCOMPARE(rectOf(rows[i]), expected);
    }
    // The path list's rows: the root, then the category entered.
    const QList<QJsonObject> path = named(lines, QStringLiteral("分类列表框"), true);
    QCOMPARE(path.size(), f.pathList()->rowCount());
    QCOMPARE(path.last().value(QLatin1String("number")).toInt(), f.pathList()->number(f.pathList()->rowCount() - 1));
    QCOMPARE(rectOf(path.first()).top(), 160);
}

void TestGeometryDump::hiddenControlsAndPasswordsAreLeftOut()
{
    SidebarFixture f;
    f.collection.addBookmarks(1, 2);
    QVERIFY(f.start());
    QList<QJsonObject> lines = parse(GeometryDump::describe(QApplication::topLevelWidgets()));
    QVERIFY(named(lines, QStringLiteral("收藏图片框")).isEmpty());
    QVERIFY(named(lines, QStringLiteral("设置图片框")).isEmpty());
    QVERIFY(named(lines, QStringLiteral("PickupPopup")).isEmpty());

    // The panel opens once the start cover has gone.
    QTRY_VERIFY(!f.window->startCover()->isVisible());
    f.window->settingsPanel()->OpenSettingsPanel();
    auto *box = f.window->settingsPanel()->findChild<QLineEdit *>(QStringLiteral("sz编辑框2"));
    QVERIFY(box);
    box->setText(QStringLiteral("a secret"));
    lines = parse(GeometryDump::describe(QApplication::topLevelWidgets()));
    const QList<QJsonObject> shown = named(lines, QStringLiteral("sz编辑框2"));
    QCOMPARE(shown.size(), 1);
    QVERIFY(!shown.first().contains(QLatin1String("text")));
    for (const QJsonObject &o : lines)
        QVERIFY(!QJsonDocument(o).toJson().contains("a secret"));
}

// The control that keys typed now would reach, and only that one, is marked.
void TestGeometryDump::keyboardFocusIsMarked()
{
    SidebarFixture f;
    f.collection.addBookmarks(1, 3);
    QVERIFY(f.start());
    const auto focused = [] {
        QStringList names;
        for (const QJsonObject &o : parse(GeometryDump::describe(QApplication::topLevelWidgets()))) {
            if (o.value(QLatin1String("focus")).toBool())
                names.append(o.value(QLatin1String("name")).toString());
        }
        return names;
    };
    QLineEdit *box = f.window->findChild<QLineEdit *>(QStringLiteral("查找编辑框"));
    QVERIFY(box);
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    box->setFocus();
    QTRY_COMPARE(focused(), QStringList{QStringLiteral("查找编辑框")});
    box->clearFocus();
    QTRY_COMPARE(focused(), QStringList());
}

// A driver checks what the bookmark editor proposes by the texts of its boxes, the many-line remark
// among them.
void TestGeometryDump::editorBoxesGiveTheirTexts()
{
    SidebarFixture f;
    f.collection.addBookmarks(1, 1);
    QVERIFY(f.start());
    QTRY_VERIFY(!f.window->startCover()->isVisible());
    f.window->editors()->openBookmarkEditorForNew(QStringLiteral("季度 报告"), QStringLiteral("/home/u/季度 报告.pdf"),
                                                  QStringLiteral("pdf\nsecond line"));
    const QList<QJsonObject> lines = parse(GeometryDump::describe(QApplication::topLevelWidgets()));
    const auto textOf = [&](const char *name) {
        return named(lines, QString::fromUtf8(name)).value(0).value(QLatin1String("text")).toString();
    };
    QCOMPARE(textOf("yy标题编辑框"), QStringLiteral("季度 报告"));
    QCOMPARE(textOf("yy地址编辑框"), QStringLiteral("/home/u/季度 报告.pdf"));
    QCOMPARE(textOf("yy备注编辑框"), QStringLiteral("pdf\nsecond line"));
}

void TestGeometryDump::signalWritesTheFile()
{
    SidebarFixture f;
    f.collection.addBookmarks(1, 1);
    QVERIFY(f.start());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("geometry.jsonl"));
    GeometryDumper dumper(path);
    std::raise(SIGUSR1);
    QTRY_VERIFY(QFile::exists(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(named(parse(file.readAll()), QStringLiteral("图形按钮5")).size(), 1);
}

QTEST_MAIN(TestGeometryDump)
#include "tst_geometrydump.moc"
