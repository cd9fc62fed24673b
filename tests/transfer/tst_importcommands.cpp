#include "importfixture.h"

#include "platform/instanceguard.h"
#include "transfer/favoritesimport.h"
#include "transfer/previousimport.h"

#include <QBuffer>
#include <QProcess>
#include <QTest>

namespace {

struct Run
{
    int code = -1;
    QByteArray err;
};

Run dataTool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(YENDRA_DATA_TOOL), args);
    Run run;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.code = p.exitCode();
    run.err = p.readAllStandardError();
    return run;
}

bool writeText(const QString &path, const QByteArray &bytes)
{
    return saveToFile(path, bytes, nullptr);
}

bool makeTree(const QString &root)
{
    const QByteArray shortcut = "[InternetShortcut]\nURL=http://example.com/\n";
    return QDir().mkpath(root + QStringLiteral("/Work/Empty")) &&
           writeText(root + QStringLiteral("/Work/Mail.url"), shortcut) &&
           writeText(root + QStringLiteral("/Top.url"), shortcut) &&
           writeText(root + QStringLiteral("/新闻.URL"), shortcut);
}

QByteArrayList describeAll(const EntryTable &table)
{
    QByteArrayList out;
    for (const EntryRecord &r : table)
        out.append(r.title + '|' + r.addressOrChildren + '|' + r.searchKey + '|' + r.path + '|' + r.spareText + '|' +
                   QByteArray::number(r.parent) + '|' + QByteArray::number(r.imageIndex));
    return out;
}

} // namespace

class TestImportCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importFavoritesMatchesTheSidebar();
    void importFavoritesRefuses_data();
    void importFavoritesRefuses();
    void makeOldWritesTheOldLayout();
    void makeOldRefusesBadLines_data();
    void makeOldRefusesBadLines();
};

// The command gives the same records and icon lists as the sidebar's import of the same tree.
void TestImportCommands::importFavoritesMatchesTheSidebar()
{
    ImportFixture byCommand;
    ImportFixture inProcess;
    QVERIFY2(byCommand.isValid() && inProcess.isValid(), qPrintable(byCommand.errorString()));
    const QString favorites = byCommand.path(QStringLiteral("Favorites"));
    QVERIFY(makeTree(favorites));

    const Run run = dataTool({QStringLiteral("import-favorites"), byCommand.folder().dir(), favorites});
    QVERIFY2(run.code == 0, run.err.constData());
    RecordDatabase db;
    QVERIFY(db.open(inProcess.folder().collectionPath()));
    QString error;
    QVERIFY2(FavoritesImport::run(favorites, db, inProcess.folder(), {}, &error), qPrintable(error));
    QVERIFY(db.close());

    EntryTable expected, actual;
    QVERIFY2(inProcess.load(&expected, &error), qPrintable(error));
    QVERIFY2(byCommand.load(&actual, &error), qPrintable(error));
    QCOMPARE(actual.count(), 7);
    QCOMPARE(describeAll(actual), describeAll(expected));
    // Both icon lists hold the two standard pictures.
    for (const QString &list : {byCommand.folder().largeListPath(), byCommand.folder().smallListPath()}) {
        const QString other = inProcess.folder().dir() + QLatin1Char('/') + QFileInfo(list).fileName();
        QCOMPARE(ImportFixture::pictures(list).size(), 2);
        QCOMPARE(ImportFixture::pictures(list), ImportFixture::pictures(other));
    }
}

void TestImportCommands::importFavoritesRefuses_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("the sidebar runs") << QStringLiteral("guard held") << QByteArray("Yendra is running");
    QTest::newRow("a collection in use") << QStringLiteral("not new") << QByteArray("not new");
    QTest::newRow("no such folder") << QStringLiteral("no folder") << QByteArray("not a folder");
}

void TestImportCommands::importFavoritesRefuses()
{
    QFETCH(QString, situation);
    QFETCH(QByteArray, message);

    ImportFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.errorString()));
    QString favorites = fixture.path(QStringLiteral("Favorites"));
    QVERIFY(makeTree(favorites));
    InstanceGuard sidebar;
    if (situation == QLatin1String("guard held"))
        QCOMPARE(sidebar.acquire(fixture.folder().guardPath()), InstanceGuard::Result::Acquired);
    if (situation == QLatin1String("not new")) {
        RecordDatabase db;
        QVERIFY(db.open(fixture.folder().collectionPath()));
        QVERIFY(db.addBlank() == 3);
        QVERIFY(db.close());
    }
    if (situation == QLatin1String("no folder"))
        favorites += QStringLiteral("/missing");
    const QMap<QString, QByteArray> before = fixture.files();

    const Run run = dataTool({QStringLiteral("import-favorites"), fixture.folder().dir(), favorites});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(message), run.err.constData());
    QCOMPARE(fixture.files(), before);
}

void TestImportCommands::makeOldWritesTheOldLayout()
{
    ImportFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.errorString()));
    const QString lines = fixture.path(QStringLiteral("old.jsonl"));
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
    }
    QVERIFY(writeText(lines, "{\"a\":\"root\",\"b\":\"3u\",\"c\":\"\",\"d\":\"\",\"e\":\"\",\"m\":false}\n"
                             "{\"a\":\"Cat\",\"b\":\"\",\"e\":\"0\"}\n"
                             "\n"
                             "{\"a\":\"Red\",\"b\":\"http://red/\",\"m\":false,\"k\":\"" +
                                 png.toBase64() + "\",\"j\":\"" + png.toBase64() + "\"}\n"));
    const QString oldFolder = fixture.path(QStringLiteral("v14"));
    const Run run = dataTool({QStringLiteral("make-old"), oldFolder, lines});
    QVERIFY2(run.code == 0, run.err.constData());

    RecordDatabase old;
    QVERIFY(old.open(PreviousReleaseImport::oldDatabasePath(oldFolder), {}, RecordDatabase::Access::ReadOnly));
    QCOMPARE(old.count(), 3);
    QCOMPARE(old.read(2, "e"), FieldValue::text("0"));
    QCOMPARE(old.read(3, "k"), FieldValue::bytes(png));
    QCOMPARE(old.read(3, "m"), FieldValue::logical(false));
    QCOMPARE(old.read(2, "k"), FieldValue::bytes({}));
    old.close();

    RecordDatabase db;
    QVERIFY(db.open(fixture.folder().collectionPath()));
    QString error;
    const auto frame = [](const QByteArray &picture, int size) { return QImage::fromData(picture).scaled(size, size); };
    QVERIFY2(PreviousReleaseImport::run(oldFolder, db, fixture.folder(), frame, {}, &error), qPrintable(error));
    QVERIFY(db.close());
    EntryTable table;
    QVERIFY2(fixture.load(&table, &error), qPrintable(error));
    QCOMPARE(table.at(3).imageIndex, 2);
    QCOMPARE(table.at(3).path, QByteArray("1@"));
}

void TestImportCommands::makeOldRefusesBadLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("not JSON") << QByteArray("{\"a\":") << QByteArray("line 2");
    QTest::newRow("an array") << QByteArray("[1]") << QByteArray("JSON object");
    QTest::newRow("a field of the new layout") << QByteArray("{\"g\":1}") << QByteArray("\"g\" is not a field");
    QTest::newRow("icon not base64") << QByteArray("{\"k\":\"@@@\"}") << QByteArray("\"k\" is not base64");
    QTest::newRow("null") << QByteArray("{\"a\":null}") << QByteArray("\"a\" must be");
}

void TestImportCommands::makeOldRefusesBadLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, message);

    ImportFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.errorString()));
    const QString lines = fixture.path(QStringLiteral("old.jsonl"));
    QVERIFY(writeText(lines, "{\"a\":\"root\"}\n" + line + '\n'));
    const QString oldFolder = fixture.path(QStringLiteral("v14"));
    const Run run = dataTool({QStringLiteral("make-old"), oldFolder, lines});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(message), run.err.constData());
    QVERIFY(!QFileInfo::exists(PreviousReleaseImport::oldDatabasePath(oldFolder)));
}

QTEST_GUILESS_MAIN(TestImportCommands)
#include "tst_importcommands.moc"
