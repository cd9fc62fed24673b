#include "store/datafolder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Drives the yendra-data command as a user would and checks its output and exit codes.
class TestYendraData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void initCreatesACompleteFolderOnce();
    void dumpLoadRoundTrip();
    void badInput_data();
    void badInput();
    void checkReportsProblems();
    void keyAndSearch();

private:
    struct Result
    {
        int code;
        QByteArray out;
        QByteArray err;
    };
    Result run(const QStringList &args);
    QString dataDir() const { return m_dir->filePath(QStringLiteral("data")); }
    QString writeFile(const QString &name, const QByteArray &content);

    std::unique_ptr<QTemporaryDir> m_dir;
};

TestYendraData::Result TestYendraData::run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(YENDRA_DATA_TOOL), args);
    if (!p.waitForFinished(60000))
        return {-1, {}, "did not finish"};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

QString TestYendraData::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

void TestYendraData::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const Result r = run({QStringLiteral("init"), dataDir()});
    QVERIFY2(r.code == 0, r.err.constData());
}

void TestYendraData::initCreatesACompleteFolderOnce()
{
    const DataFolder folder(dataDir());
    for (const QString &path : {folder.collectionPath(), folder.companionPath(), folder.smallListPath(),
                                folder.largeListPath(), folder.pathListBackgroundPath(), folder.largeBackgroundPath(),
                                folder.smallBackgroundPath(), folder.guardPath()})
        QVERIFY2(QFile::exists(path), qPrintable(path));
    QCOMPARE(QFile(folder.companionPath()).size(), 0);

    const Result fresh = run({QStringLiteral("dump"), dataDir()});
    QCOMPARE(fresh.code, 0);
    const QList<QByteArray> lines = fresh.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QByteArray(R"({"rec":1,"a":"我的收藏","b":"","c":"","d":"","e":"1@","f":"0","g":0,"h":0,"i":0,)"
                                  R"("j":0,"k":0,"m":false,"n":false,"o":false})"));
    QVERIFY(lines[1].contains(R"("b":"u")") && lines[1].contains(R"("d":"0*")"));

    // A second init never touches an existing collection.
    const Result again = run({QStringLiteral("init"), dataDir()});
    QVERIFY(again.code != 0);
    QVERIFY(again.err.contains("already"));
    QCOMPARE(run({QStringLiteral("dump"), dataDir()}).out, fresh.out);
}

void TestYendraData::dumpLoadRoundTrip()
{
    QByteArray lines = run({QStringLiteral("dump"), dataDir()}).out;
    lines += R"({"rec":3,"a":"百度 \"quoted\"\ttab","b":"http://b.example/","c":"备注","d":"bd","e":"1@","f":"",)"
             R"("g":1,"h":-5,"i":2147483647,"j":1,"k":0,"m":false,"n":true,"o":true})"
             "\n";
    lines.replace(R"("b":"","c":"","d":"","e":"1@")", R"("b":"u3u","c":"","d":"","e":"1@")");
    const QString file = writeFile(QStringLiteral("in.jsonl"), lines);
    const Result load = run({QStringLiteral("load"), dataDir(), file});
    QVERIFY2(load.code == 0, load.err.constData());
    const Result dump = run({QStringLiteral("dump"), dataDir()});
    QCOMPARE(dump.code, 0);
    QCOMPARE(dump.out, lines);
    const Result check = run({QStringLiteral("check"), dataDir()});
    QVERIFY2(check.code == 0, check.out.constData());
}

void TestYendraData::badInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("fileContent");
    QTest::addColumn<QByteArray>("message");

    const QString file = QStringLiteral("@FILE@");
    QTest::newRow("no command") << QStringList() << QByteArray() << QByteArray("usage");
    QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")} << QByteArray()
                                     << QByteArray("unknown command");
    QTest::newRow("dump of a missing folder") << QStringList{QStringLiteral("dump"), QStringLiteral("/nonexistent/x")}
                                              << QByteArray() << QByteArray("/nonexistent/x");
    QTest::newRow("load: not JSON") << QStringList{QStringLiteral("load"), QStringLiteral("@DATA@"), file}
                                    << QByteArray("not json\n") << QByteArray("line 1");
    QTest::newRow("load: rec out of order")
        << QStringList{QStringLiteral("load"), QStringLiteral("@DATA@"), file}
        << QByteArray(R"({"rec":2,"a":"","b":"","c":"","d":"","e":"","f":"","g":0,"h":0,"i":0,"j":0,"k":0,"m":false,"n":false,"o":false})")
        << QByteArray("\"rec\" must be 1");
    QTest::newRow("load: wrong type")
        << QStringList{QStringLiteral("load"), QStringLiteral("@DATA@"), file}
        << QByteArray(R"({"rec":1,"a":5,"b":"","c":"","d":"","e":"","f":"","g":0,"h":0,"i":0,"j":0,"k":0,"m":false,"n":false,"o":false})")
        << QByteArray("\"a\" must be a string");
    QTest::newRow("load: fraction in an integer")
        << QStringList{QStringLiteral("load"), QStringLiteral("@DATA@"), file}
        << QByteArray(R"({"rec":1,"a":"","b":"","c":"","d":"","e":"","f":"","g":0.5,"h":0,"i":0,"j":0,"k":0,"m":false,"n":false,"o":false})")
        << QByteArray("\"g\" must be a 32-bit integer");
    QTest::newRow("load: missing key")
        << QStringList{QStringLiteral("load"), QStringLiteral("@DATA@"), file}
        << QByteArray(R"({"rec":1,"a":"","b":"","c":"","d":"","e":"","f":"","g":0,"h":0,"i":0,"j":0,"k":0,"m":false,"n":false})")
        << QByteArray("exactly the keys");
    QTest::newRow("password file missing")
        << QStringList{QStringLiteral("dump"), QStringLiteral("@DATA@"), QStringLiteral("--password-file"),
                       QStringLiteral("/nonexistent/pw")}
        << QByteArray() << QByteArray("/nonexistent/pw");
}

void TestYendraData::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, fileContent);
    QFETCH(QByteArray, message);

    const QByteArray before = run({QStringLiteral("dump"), dataDir()}).out;
    const QString file = writeFile(QStringLiteral("bad.jsonl"), fileContent);
    for (QString &a : args) {
        a.replace(QStringLiteral("@FILE@"), file);
        a.replace(QStringLiteral("@DATA@"), dataDir());
    }
    const Result r = run(args);
    QVERIFY(r.code > 0);
    QVERIFY2(r.err.contains(message), r.err.constData());
    // Nothing was half-written.
    QCOMPARE(run({QStringLiteral("dump"), dataDir()}).out, before);
}

void TestYendraData::checkReportsProblems()
{
    QByteArray lines = run({QStringLiteral("dump"), dataDir()}).out;
    lines.replace(R"("b":"","c":"","d":"","e":"1@")", R"("b":"u7u","c":"","d":"","e":"1@")");
    QVERIFY(run({QStringLiteral("load"), dataDir(), writeFile(QStringLiteral("x.jsonl"), lines)}).code == 0);
    const Result r = run({QStringLiteral("check"), dataDir()});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains("names record 7, which does not exist"), r.out.constData());
}

void TestYendraData::keyAndSearch()
{
    const Result key = run({QStringLiteral("key"), QStringLiteral("百度 News")});
    QCOMPARE(key.code, 0);
    QCOMPARE(key.out, QByteArray("bd News\n"));

    QByteArray lines = run({QStringLiteral("dump"), dataDir()}).out;
    lines.replace(R"("b":"","c":"","d":"","e":"1@")", R"("b":"u3u4u5u","c":"","d":"","e":"1@")");
    const auto record = [](int n, const char *title, const char *address, const char *searchKey, int j) {
        return QByteArray(R"({"rec":)") + QByteArray::number(n) + R"(,"a":")" + title + R"(","b":")" + address +
               R"(","c":"","d":")" + searchKey + R"(","e":"1@","f":"","g":1,"h":0,"i":0,"j":)" + QByteArray::number(j) +
               R"(,"k":0,"m":false,"n":false,"o":false})" + "\n";
    };
    lines += record(3, "百度", "http://www.baidu.com/", "bd", 1);
    lines += record(4, "BD tools", "http://tools.example/", "BD tools", 1);
    lines += record(5, "报道", "u", "bd", 0);
    QVERIFY(run({QStringLiteral("load"), dataDir(), writeFile(QStringLiteral("s.jsonl"), lines)}).code == 0);

    QCOMPARE(run({QStringLiteral("search"), dataDir(), QStringLiteral("bd")}).out, QByteArray("5\n3\n4\n"));
    QCOMPARE(run({QStringLiteral("search"), dataDir(), QStringLiteral("--address"), QStringLiteral("BAIDU")}).out,
             QByteArray("3\n"));
    QCOMPARE(run({QStringLiteral("search"), dataDir(), QStringLiteral("百")}).out, QByteArray("3\n"));
}

QTEST_GUILESS_MAIN(TestYendraData)
#include "tst_yendradata.moc"
