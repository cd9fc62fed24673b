#include "capture/pageaddress.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace pageaddress;

namespace {

// Runs statements on a database file; the connection stays open until close() so that a test can
// leave the newest rows in the -wal, as a running Firefox does.
class SmallDatabase
{
public:
    explicit SmallDatabase(const QString &path) { sqlite3_open(path.toUtf8().constData(), &m_db); }
    ~SmallDatabase() { close(); }
    bool run(const char *sql)
    {
        char *message = nullptr;
        const bool ok = sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK;
        if (!ok)
            qWarning("%s: %s", sql, message);
        sqlite3_free(message);
        return ok;
    }
    void close()
    {
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Space-separated words, for command lines and file lists.
QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QByteArray digestOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5);
}

// The columns the reader relies on, as Firefox names them; visit dates in microseconds.
const char *FirefoxRows = "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
                          " last_visit_date INTEGER);"
                          "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, place_id INTEGER,"
                          " visit_date INTEGER);"
                          "INSERT INTO moz_places VALUES (1, 'http://old.example/', 'Docs', 100);"
                          "INSERT INTO moz_places VALUES (2, 'http://new.example/', 'Docs', 300);"
                          "INSERT INTO moz_places VALUES (3, 'http://other.example/', 'Other', 400);"
                          "INSERT INTO moz_historyvisits VALUES (1, 1, 100);"
                          "INSERT INTO moz_historyvisits VALUES (2, 2, 300);"
                          "INSERT INTO moz_historyvisits VALUES (3, 3, 400);";

// Chromium's urls table; last_visit_time in microseconds since 1601.
const char *ChromiumRows = "CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
                           " visit_count INTEGER, last_visit_time INTEGER);"
                           "INSERT INTO urls VALUES (1, 'http://old.example/', 'Docs', 1, 100);"
                           "INSERT INTO urls VALUES (2, 'http://new.example/', 'Docs', 1, 300);"
                           "INSERT INTO urls VALUES (3, 'http://other.example/', 'Other', 1, 200);";

} // namespace

class TestPageAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void debuggingPort_data();
    void debuggingPort();
    void targetList_data();
    void targetList();
    void historyFile_data();
    void historyFile();
    void firefoxHistoryIncludingItsWal();
    void chromiumHistoryReadOnly();
    void unreadableHistoryReportsIt();
};

void TestPageAddress::debuggingPort_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("port");
    QTest::newRow("given") << words("/usr/lib/chromium/chromium --remote-debugging-port=9222 --no-sandbox") << 9222;
    QTest::newRow("absent") << words("/usr/lib/chromium/chromium --no-first-run") << 0;
    QTest::newRow("auto-chosen port is unknown") << words("--remote-debugging-port=0") << 0;
    QTest::newRow("not a number") << words("--remote-debugging-port=abc") << 0;
    QTest::newRow("out of range") << words("--remote-debugging-port=70000") << 0;
    QTest::newRow("a page address that looks like it")
        << words("chromium http://x.example/?--remote-debugging-port=1") << 0;
}

void TestPageAddress::debuggingPort()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, port);
    QCOMPARE(pageaddress::debuggingPort(arguments), port);
    if (port)
        QCOMPARE(targetListAddress(port).toString(), QStringLiteral("http://127.0.0.1:%1/json/list").arg(port));
}

void TestPageAddress::targetList_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    const QByteArray list = R"json([
        {"type": "service_worker", "title": "Docs", "url": "http://sw.example/"},
        {"type": "page", "title": "Docs (2)", "url": "http://near.example/"},
        {"type": "page", "title": "Docs", "url": "http://docs.example/a"},
        {"type": "page", "title": "Docs", "url": "http://second.example/"}
    ])json";
    QTest::newRow("first exact page") << list << "Docs"
                                      << "http://docs.example/a";
    // As Chromium lists the page whose window title is Tom's "<b>" & Jerry.
    QTest::newRow("title escaped for HTML")
        << QByteArray(R"json([{"type": "page", "title": "Tom&#39;s &quot;&lt;b&gt;&quot; &amp; Jerry",
                               "url": "http://tom.example/"}])json")
        << R"(Tom's "<b>" & Jerry)"
        << "http://tom.example/";
    QTest::newRow("no such title") << list << "Doc"
                                   << "";
    QTest::newRow("not a list") << QByteArray("{\"type\": \"page\"}") << "Docs"
                                << "";
    QTest::newRow("garbage") << QByteArray("<html>") << "Docs"
                             << "";
}

void TestPageAddress::targetList()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, title);
    QFETCH(QString, address);
    QCOMPARE(addressFromTargetList(json, title), address);
}

void TestPageAddress::historyFile_data()
{
    QTest::addColumn<QStringList>("openFiles");
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("path");
    QTest::newRow("firefox")
        << words("/dev/null /p/x.default/cookies.sqlite /p/x.default/places.sqlite /p/x.default/places.sqlite-wal")
        << int(browserwindow::Family::Firefox) << "/p/x.default/places.sqlite";
    QTest::newRow("chromium") << words("/c/Default/History-journal /c/Default/History")
                              << int(browserwindow::Family::Chromium) << "/c/Default/History";
    QTest::newRow("neither") << words("/c/Default/Cookies /tmp/HistoryBook") << int(browserwindow::Family::None) << "";
}

void TestPageAddress::historyFile()
{
    QFETCH(QStringList, openFiles);
    QFETCH(int, family);
    QFETCH(QString, path);
    const HistoryFile h = historyFileOf(openFiles);
    QCOMPARE(int(h.family), family);
    QCOMPARE(h.path, path);
}

void TestPageAddress::firefoxHistoryIncludingItsWal()
{
    QTemporaryDir dir;
    const QString places = dir.filePath(QStringLiteral("places.sqlite"));
    SmallDatabase db(places);
    QVERIFY(db.run("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"));
    QVERIFY(db.run(FirefoxRows));
    // Still open, never checkpointed: the rows are only in the -wal, as while Firefox runs.
    QVERIFY(QFile::exists(places + QStringLiteral("-wal")));
    const QByteArray mainBefore = digestOf(places), walBefore = digestOf(places + QStringLiteral("-wal"));

    QString error;
    QCOMPARE(addressFromFirefoxHistory(places, QStringLiteral("Docs"), &error), QStringLiteral("http://new.example/"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(addressFromFirefoxHistory(places, QStringLiteral("Nothing"), &error), QString());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(digestOf(places), mainBefore);
    QCOMPARE(digestOf(places + QStringLiteral("-wal")), walBefore);
}

void TestPageAddress::chromiumHistoryReadOnly()
{
    QTemporaryDir dir;
    const QString history = dir.filePath(QStringLiteral("History"));
    {
        SmallDatabase db(history);
        QVERIFY(db.run(ChromiumRows));
    }
    // Read-only as another program's file is; afterwards the folder holds nothing new (no journal,
    // no -wal or -shm) and the file is unchanged.
    QVERIFY(QFile::setPermissions(history, QFile::ReadOwner));
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const QByteArray before = digestOf(history);
    QString error;
    const QString address =
        addressFromHistory({browserwindow::Family::Chromium, history}, QStringLiteral("Docs"), &error);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(address, QStringLiteral("http://new.example/"));
    QCOMPARE(digestOf(history), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("History")});
}

void TestPageAddress::unreadableHistoryReportsIt()
{
    QTemporaryDir dir;
    const QString notADatabase = dir.filePath(QStringLiteral("History"));
    QFile f(notADatabase);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    QString error;
    QCOMPARE(addressFromChromiumHistory(notADatabase, QStringLiteral("Docs"), &error), QString());
    QVERIFY(error.contains(QStringLiteral("History")));
    error.clear();
    QCOMPARE(addressFromFirefoxHistory(dir.filePath(QStringLiteral("missing.sqlite")), QStringLiteral("Docs"), &error),
             QString());
    QVERIFY(error.contains(QStringLiteral("missing.sqlite")));
}

QTEST_GUILESS_MAIN(TestPageAddress)
#include "tst_pageaddress.moc"
