#include "app/ui_sidebarwindow.h"
#include "app/ui_welcomepanel.h"
#include "platform/instanceguard.h"
#include "store/collectionloader.h"
#include "store/iconlists.h"
#include "store/savefile.h"
#include "support/fakeplatform.h"
#include "support/testcollection.h"
#include "transfer/previousimport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Notes what the data folder looks like at the moment the new instance is started: it must be free
// for the new instance to take.
class HandOverPlatform : public FakePlatform
{
public:
    using FakePlatform::FakePlatform;
    bool startProgram(const QStringList &arguments) override
    {
        const DataFolder folder = DataFolder::ofProgramFolder(programFolder());
        InstanceGuard next;
        guardFreeAtStart = next.acquire(folder.guardPath()) == InstanceGuard::Result::Acquired;
        journalAtStart = QFileInfo::exists(folder.collectionPath() + QStringLiteral("-wal"));
        return FakePlatform::startProgram(arguments);
    }
    bool guardFreeAtStart = false;
    bool journalAtStart = true;
};

QMap<QString, QByteArray> filesOf(const DataFolder &folder)
{
    QMap<QString, QByteArray> out;
    const QDir dir(folder.dir());
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QByteArray bytes;
        readFile(dir.filePath(name), IconLists::MaxFileSize, &bytes, nullptr);
        out.insert(name, bytes);
    }
    return out;
}

bool loadTable(const DataFolder &folder, EntryTable *table)
{
    RecordDatabase db;
    CollectionLoader loader;
    return db.open(folder.collectionPath(), {}, RecordDatabase::Access::ReadOnly) && loader.load(db, table);
}

QByteArray png(QColor colour, int size = 16)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool writeOld(const QString &folder, const QList<QHash<QByteArray, FieldValue>> &records)
{
    RecordDatabase old;
    if (!QDir().mkpath(folder) ||
        !old.create(PreviousReleaseImport::oldDatabasePath(folder), PreviousReleaseImport::oldFields()))
        return false;
    for (const auto &values : records) {
        const int n = old.addBlank();
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (!old.write(n, it.key(), it.value()))
                return false;
        }
    }
    return old.close();
}

// Many small files: written plainly, without the synced replacement saveToFile makes.
bool writeShortcut(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("[InternetShortcut]\nURL=http://x/\n") > 0;
}

void click(SidebarWindow &window, const char *name)
{
    QWidget *label = window.findChild<QWidget *>(QString::fromUtf8(name));
    QVERIFY(label);
    QTest::mouseClick(label, Qt::LeftButton);
}

} // namespace

class TestWelcomeImports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void favoritesImportRestarts();
    void noFavoritesFolder();
    void largeTreeShowsProgress();
    void endingRunStopsImport();
    void previousReleaseImportRestarts();
    void wrongLocation_data();
    void wrongLocation();
    void failedImportStaysOnThePanel();
    void iconFrames();
};

void TestWelcomeImports::favoritesImportRestarts()
{
    TestCollection collection;
    QVERIFY2(collection.isValid(), qPrintable(collection.errorString()));
    collection.close();
    const QString favorites = collection.programFolder() + QStringLiteral("/Favorites");
    QVERIFY(QDir().mkpath(favorites + QStringLiteral("/Work")));
    QVERIFY(
        saveToFile(favorites + QStringLiteral("/Work/Mail.url"), "[InternetShortcut]\nURL=http://mail/\n", nullptr));
    QVERIFY(saveToFile(favorites + QStringLiteral("/Top.url"), "[InternetShortcut]\nURL=http://top/\n", nullptr));
    HandOverPlatform platform(collection.programFolder());
    platform.setFavoritesFolder(favorites);

    SidebarWindow window(platform);
    QCOMPARE(window.start().road, StartupDecision::Road::Welcome);
    QSignalSpy finished(&window, &SidebarWindow::finished);
    click(window, "标签40");

    QCOMPARE(platform.startedPrograms.size(), 1);
    QVERIFY(platform.guardFreeAtStart);
    QVERIFY(!platform.journalAtStart);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), 0);
    EntryTable table;
    QVERIFY(loadTable(collection.folder(), &table));
    QCOMPARE(table.count(), 5);
    QCOMPARE(table.at(1).addressOrChildren, QByteArray("u3u4u"));
    QCOMPARE(table.at(5).path, QByteArray("1@3@"));
}

void TestWelcomeImports::noFavoritesFolder()
{
    TestCollection collection;
    QVERIFY2(collection.isValid(), qPrintable(collection.errorString()));
    collection.close();
    const QString missing = collection.programFolder() + QStringLiteral("/no Favorites");
    FakePlatform platform(collection.programFolder());
    platform.setFavoritesFolder(missing);
    const QMap<QString, QByteArray> before = filesOf(collection.folder());

    SidebarWindow window(platform);
    QCOMPARE(window.start().road, StartupDecision::Road::Welcome);
    click(window, "标签40");
    QCOMPARE(window.welcomePanel()->notice(), QStringLiteral("未找到收藏夹: ") + missing);
    // The places looked at are longer than the line: it shows what fits and never clips mid-glyph.
    const auto *line = window.welcomePanel()->findChild<QLabel *>(QStringLiteral("标签43"));
    QVERIFY(line);
    QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= line->width(), qPrintable(line->text()));
    QVERIFY(line->text().startsWith(QStringLiteral("未找到收藏夹: ")));
    QVERIFY(platform.startedPrograms.isEmpty());
    QVERIFY(platform.guardHeld());
    QCOMPARE(filesOf(collection.folder()), before);
}

// A tree of a few thousand shortcuts: the cover stands over the panel and counts while the window
// keeps handling events.
void TestWelcomeImports::largeTreeShowsProgress()
{
    TestCollection collection;
    QVERIFY2(collection.isValid(), qPrintable(collection.errorString()));
    collection.close();
    const QString favorites = collection.programFolder() + QStringLiteral("/Favorites");
    QVERIFY(QDir().mkpath(favorites));
    for (int i = 0; i < 3000; ++i)
        QVERIFY(writeShortcut(favorites + QStringLiteral("/s%1.url").arg(i)));
    FakePlatform platform(collection.programFolder());
    platform.setFavoritesFolder(favorites);
    SidebarWindow window(platform);
    QCOMPARE(window.start().road, StartupDecision::Road::Welcome);
    QWidget *cover = window.findChild<QWidget *>(QStringLiteral("图片框1"));
    QLabel *count = window.findChild<QLabel *>(QStringLiteral("标签1"));
    QStringList seen;
    QRect coverAtWork;
    // Runs only when the import lets events through.
    QTimer watch;
    connect(&watch, &QTimer::timeout, &window, [&] {
        seen.append(count->text());
        coverAtWork = cover->geometry();
    });
    watch.start(0);
    click(window, "标签40");
    watch.stop();

    QVERIFY(!seen.isEmpty());
    // Shortcuts read while scanning, then records written (3,000 and the two fixed ones).
    QVERIFY2(seen.contains(QStringLiteral("导入中... 2560")) && seen.contains(QStringLiteral("导入中... 3002")),
             qPrintable(seen.join(u'|')));
    QCOMPARE(coverAtWork, QRect(0, 0, 260, 260));
    QCOMPARE(platform.startedPrograms.size(), 1);
}

// The run ends (a termination request) while the import lets events through: nothing is changed and
// nothing restarts.
void TestWelcomeImports::endingRunStopsImport()
{
    TestCollection collection;
    QVERIFY2(collection.isValid(), qPrintable(collection.errorString()));
    collection.close();
    const QString favorites = collection.programFolder() + QStringLiteral("/Favorites");
    QVERIFY(QDir().mkpath(favorites));
    for (int i = 0; i < 1200; ++i)
        QVERIFY(writeShortcut(favorites + QStringLiteral("/s%1.url").arg(i)));
    FakePlatform platform(collection.programFolder());
    platform.setFavoritesFolder(favorites);
    SidebarWindow window(platform);
    QCOMPARE(window.start().road, StartupDecision::Road::Welcome);
    QSignalSpy finished(&window, &SidebarWindow::finished);
    const QMap<QString, QByteArray> before = filesOf(collection.folder());
    QTimer::singleShot(0, &window, &SidebarWindow::SaveAndExit);
    click(window, "标签40");

    QCOMPARE(finished.size(), 1);
    QVERIFY(platform.startedPrograms.isEmpty());
    QVERIFY(!window.welcomePanel()->isImporting());
    QCOMPARE(filesOf(collection.folder()), before);
}

void TestWelcomeImports::previousReleaseImportRestarts()
{
    TestCollection collection;
    QVERIFY2(collection.isValid(), qPrintable(collection.errorString()));
    collection.close();
    const QString oldFolder = collection.programFolder() + QStringLiteral("/v14/data");
    QVERIFY(writeOld(oldFolder, {{{"b", FieldValue::text("3u4u")}},
                                 {{"e", FieldValue::text("0")}},
                                 {{"a", FieldValue::text("Red")},
                                  {"k", FieldValue::bytes(png(Qt::red))},
                                  {"j", FieldValue::bytes(png(Qt::red))}},
                                 {{"a", FieldValue::text("Plain")}, {"k", FieldValue::bytes("\x01")}}}));
    HandOverPlatform platform(collection.programFolder());
    SidebarWindow window(platform);
    QCOMPARE(window.start().road, StartupDecision::Road::Welcome);
    QStringList titles;
    window.welcomePanel()->setFolderPicker([&](const QString &title) {
        titles.append(title);
        return oldFolder;
    });
    click(window, "标签39");

    QCOMPARE(titles, QStringList{QStringLiteral("请选择v1.4 下的 data 目录")});
    QCOMPARE(platform.startedPrograms.size(), 1);
    QVERIFY(platform.guardFreeAtStart);
    EntryTable table;
    QVERIFY(loadTable(collection.folder(), &table));
    QCOMPARE(table.count(), 4);
    QCOMPARE(table.at(3).imageIndex, 2);
    QCOMPARE(table.at(4).imageIndex, 1);
    IconLists icons;
    QVERIFY(icons.load(collection.folder().smallListPath(), collection.folder().largeListPath()));
    QCOMPARE(icons.largeList().count(), 3);
    QCOMPARE(icons.smallList().count(), 3);
    // The icon sits in its box inside the frame: red in the middle, the frame at the edge.
    QCOMPARE(icons.largeList().image(2).pixelColor(22, 22), QColor(Qt::red));
    QVERIFY(icons.largeList().image(2).pixelColor(2, 22) != QColor(Qt::red));
    QCOMPARE(icons.smallList().image(2).pixelColor(13, 13), QColor(Qt::red));
}

void TestWelcomeImports::wrongLocation_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("dialog cancelled") << true;
    QTest::newRow("a folder without the old collection") << false;
}

void TestWelcomeImports::wrongLocation()
{
    QFETCH(bool, cancelled);
    TestCollection collection;
    QVERIFY2(collection.isValid(), qPrintable(collection.errorString()));
    collection.close();
    FakePlatform platform(collection.programFolder());
    SidebarWindow window(platform);
    QCOMPARE(window.start().road, StartupDecision::Road::Welcome);
    const QString picked = cancelled ? QString() : collection.folder().dir();
    window.welcomePanel()->setFolderPicker([&](const QString &) { return picked; });
    const QMap<QString, QByteArray> before = filesOf(collection.folder());
    click(window, "标签39");
    QCOMPARE(window.welcomePanel()->notice(), QStringLiteral("地址错误"));
    QVERIFY(platform.startedPrograms.isEmpty());
    QCOMPARE(filesOf(collection.folder()), before);
    // The user may try again.
    window.welcomePanel()->setFolderPicker([&](const QString &) { return QString(); });
    window.welcomePanel()->setNotice({});
    click(window, "标签39");
    QCOMPARE(window.welcomePanel()->notice(), QStringLiteral("地址错误"));
}

// A wrongly typed old record stops the import: the panel says why, nothing changed, no restart.
void TestWelcomeImports::failedImportStaysOnThePanel()
{
    TestCollection collection;
    QVERIFY2(collection.isValid(), qPrintable(collection.errorString()));
    collection.close();
    const QString oldFolder = collection.programFolder() + QStringLiteral("/v14");
    QVERIFY(writeOld(
        oldFolder, {{{"b", FieldValue::text("3u")}}, {{"e", FieldValue::text("0")}}, {{"a", FieldValue::integer(5)}}}));
    FakePlatform platform(collection.programFolder());
    SidebarWindow window(platform);
    QCOMPARE(window.start().road, StartupDecision::Road::Welcome);
    QSignalSpy finished(&window, &SidebarWindow::finished);
    window.welcomePanel()->setFolderPicker([&](const QString &) { return oldFolder; });
    const QMap<QString, QByteArray> before = filesOf(collection.folder());
    click(window, "标签39");

    QVERIFY2(window.welcomePanel()->notice().contains(QStringLiteral("record 3")),
             qPrintable(window.welcomePanel()->notice()));
    QVERIFY(!window.welcomePanel()->isImporting());
    QCOMPARE(window.findChild<QWidget *>(QStringLiteral("图片框1"))->y() < 0, true);
    QVERIFY(platform.startedPrograms.isEmpty());
    QVERIFY(finished.isEmpty());
    QVERIFY(platform.guardHeld());
    QCOMPARE(filesOf(collection.folder()), before);
}

// The frames: the plain frame behind the box, the icon scaled into the box, an undecodable picture
// leaving the frame empty.
void TestWelcomeImports::iconFrames()
{
    QWidget parent;
    WelcomePanel panel(&parent);
    const QImage empty = panel.frameIcon("not a picture", 44);
    QCOMPARE(empty.size(), QSize(44, 44));
    const QImage large = panel.frameIcon(png(Qt::blue, 100), 44);
    QCOMPARE(large.size(), QSize(44, 44));
    QCOMPARE(large.pixelColor(5, 5), QColor(Qt::blue));
    QCOMPARE(large.pixelColor(38, 38), QColor(Qt::blue));
    QCOMPARE(large.pixelColor(2, 22), empty.pixelColor(2, 22));
    QCOMPARE(large.pixelColor(41, 22), empty.pixelColor(41, 22));
    QVERIFY(empty.pixelColor(22, 22) != QColor(Qt::blue));
    const QImage small = panel.frameIcon(png(Qt::green, 8), 26);
    QCOMPARE(small.size(), QSize(26, 26));
    QCOMPARE(small.pixelColor(1, 1), QColor(Qt::green));
    QCOMPARE(small.pixelColor(24, 24), QColor(Qt::green));
}

QTEST_MAIN(TestWelcomeImports)
#include "tst_welcomeimports.moc"
