#include "capture/localhttpserver.h"
#include "capture/testpictures.h"
#include "e2e/e2esupport.h"
#include "store/datafolder.h"
#include "store/entryrecord.h"
#include "store/iconlist.h"
#include "support/testcollection.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>
#include <unistd.h>

enum class Route
{
    DebuggingPort,
    History
};
Q_DECLARE_METATYPE(Route)

namespace {

// The screen of the X server the test starts; the sidebar's controls below are placed for it.
constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 1024;

// Points inside the sidebar, which hangs from the top edge with its left side 130 px left of the
// screen's middle: the middle of the add button 图形按钮5 (on the toolbar at y 100, the button at
// 4,5 sized 43×22) and of the bookmark editor's 是, whose panel the sidebar places by the screen's
// height (at 1024 px the button's middle lies 561 px from the top).
constexpr QPoint SidebarOrigin(ScreenWidth / 2 - 130, 0);
constexpr QPoint AddButton(4 + 21, 100 + 5 + 11);
constexpr QPoint YesButton(106 + 30, 561);

const QColor FaviconColor(240, 120, 0);
const QColor LinkIconColor(0, 150, 60);

QByteArray pageHtml(const QString &title, const QByteArray &head)
{
    const QByteArray text = title.toHtmlEscaped().toUtf8();
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + text + "</title>" + head +
           "</head><body><h1>" + text + "</h1></body></html>";
}

LocalHttpServer::Response ok(const QByteArray &contentType, const QByteArray &body)
{
    LocalHttpServer::Response r;
    r.contentType = contentType;
    r.body = body;
    return r;
}

// A port nobody listens on right now, for the browser's debugging port.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

// The address Chromium's history holds for a title, read as the browser left the file on disk.
QString historyAddress(const QString &historyPath, const QString &title)
{
    const QByteArray uri = QUrl::fromLocalFile(historyPath).toEncoded() + "?immutable=1";
    sqlite3 *db = nullptr;
    QString address;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        const QByteArray t = title.toUtf8();
        if (sqlite3_prepare_v2(db, "SELECT url FROM urls WHERE title = ?1", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            address = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return address;
}

bool closeTo(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
}

} // namespace

// The add button end to end: the real program on a real X server (Xvfb) beside a real Chromium that
// shows a page served by this test on 127.0.0.1. The click must find the browser window, take the
// page's title and address (from the debugging port, or from the browser's history when it has no
// port), fetch the site icon from the test's server and, after 是, store the bookmark with that icon.
class TestAddFromBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void addButtonTakesThePage_data();
    void addButtonTakesThePage();
    void withoutBrowserTheEditorOpensEmpty();

private:
    QString browserWindowTitle() const;
    void startBrowser(Route route, const QUrl &page);
    void startProgram(TestCollection &collection);
    void click(QPoint sidebarPos);
    bool clickAddButton(QString *probe);
    void takeScreenshot() const;
    QByteArray programLog();
    bool waitForLogLine(const QByteArray &prefix, QString *line, int timeoutMs = 20000);

    E2e::XServer m_xserver;
    std::unique_ptr<QTemporaryDir> m_profile;
    std::unique_ptr<QProcess> m_browser;
    std::unique_ptr<QProcess> m_program;
    QByteArray m_log;
};

void TestAddFromBrowser::initTestCase()
{
    if (const QStringList missing = E2e::missingTools({"Xvfb", "chromium", "xdotool"}); !missing.isEmpty())
        QSKIP(qPrintable(missing.join(QLatin1Char(' ')) + QStringLiteral(" not installed")));
    QString error;
    QVERIFY2(m_xserver.start(QSize(ScreenWidth, ScreenHeight), &error), qPrintable(error));
}

void TestAddFromBrowser::cleanupTestCase()
{
    m_xserver.stop();
}

void TestAddFromBrowser::cleanup()
{
    if (m_program)
        E2e::stop(m_program.get());
    if (m_browser)
        E2e::stop(m_browser.get());
    m_program.reset();
    m_browser.reset();
    m_profile.reset();
    m_log.clear();
}

QString TestAddFromBrowser::browserWindowTitle() const
{
    return QString::fromUtf8(
               m_xserver.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                                  QStringLiteral("^Chromium$"), QStringLiteral("getwindowname"), QStringLiteral("%@")}))
        .trimmed();
}

void TestAddFromBrowser::startBrowser(Route route, const QUrl &page)
{
    m_profile = std::make_unique<QTemporaryDir>();
    QVERIFY(m_profile->isValid());
    // A fresh profile that talks to nobody but the test's server, covering the whole probe grid.
    QStringList arguments{QStringLiteral("--user-data-dir=") + m_profile->path(),
                          QStringLiteral("--no-first-run"),
                          QStringLiteral("--disable-background-networking"),
                          QStringLiteral("--disable-component-update"),
                          QStringLiteral("--disable-sync"),
                          QStringLiteral("--password-store=basic"),
                          QStringLiteral("--window-position=0,0"),
                          QStringLiteral("--window-size=%1,%2").arg(ScreenWidth).arg(ScreenHeight)};
    // Chromium's sandbox refuses to run as root.
    if (::geteuid() == 0)
        arguments.append(QStringLiteral("--no-sandbox"));
    if (route == Route::DebuggingPort)
        arguments.append(QStringLiteral("--remote-debugging-port=%1").arg(freePort()));
    arguments.append(page.toString());
    m_browser = std::make_unique<QProcess>();
    m_browser->setProcessEnvironment(m_xserver.environment());
    m_browser->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    m_browser->setStandardErrorFile(QProcess::nullDevice());
    m_browser->start(E2e::findTool("chromium"), arguments);
    QVERIFY2(m_browser->waitForStarted(), qPrintable(m_browser->errorString()));
}

void TestAddFromBrowser::startProgram(TestCollection &collection)
{
    const QString program = E2e::installProgram(QStringLiteral(YENDRA_PROGRAM), collection.programFolder());
    QVERIFY(!program.isEmpty());
    QProcessEnvironment env = m_xserver.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("yendra.capture.info=true"));
    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(env);
    m_program->setProcessChannelMode(QProcess::MergedChannels);
    m_program->start(program, {});
    QVERIFY2(m_program->waitForStarted(), qPrintable(m_program->errorString()));
    // The collection is open (its journal exists) once the records are loaded and the list is shown.
    const QString wal = collection.folder().collectionPath() + QStringLiteral("-wal");
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(wal), programLog().constData(), 20000);
}

void TestAddFromBrowser::click(QPoint sidebarPos)
{
    const QPoint p = SidebarOrigin + sidebarPos;
    m_xserver.xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
}

QByteArray TestAddFromBrowser::programLog()
{
    if (m_program)
        m_log += m_program->readAll();
    return m_log;
}

// The rest of the first line of the program's capture log that holds prefix, once it is written.
bool TestAddFromBrowser::waitForLogLine(const QByteArray &prefix, QString *line, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            const QByteArray log = programLog();
            const qsizetype at = log.indexOf(prefix);
            const qsizetype end = at < 0 ? -1 : log.indexOf('\n', at);
            if (end >= 0)
                *line = QString::fromUtf8(log.mid(at + prefix.size(), end - at - prefix.size()));
            return end >= 0;
        },
        timeoutMs);
}

// Clicks the add button and returns the capture log's line about the probe that followed.
bool TestAddFromBrowser::clickAddButton(QString *probe)
{
    // The start cover stays over the toolbar for a moment after the load, and nothing outside the
    // program tells when it is gone: a click that met the cover gets no probe (which ends within 1 s),
    // so the click is repeated, a few times at most.
    for (int attempt = 0; attempt < 5; ++attempt) {
        click(AddButton);
        if (waitForLogLine("page probe: ", probe, 2500))
            return true;
    }
    return false;
}

// The screen as it is now, named by the row.
void TestAddFromBrowser::takeScreenshot() const
{
    QString name = QStringLiteral("addfrombrowser-") + QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        name = QStringLiteral("addfrombrowser-") + QString::fromLatin1(QTest::currentDataTag());
    m_xserver.screenshot(name);
}

void TestAddFromBrowser::addButtonTakesThePage_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<bool>("faviconServed");
    QTest::addColumn<QString>("expectedRoute");

    QTest::newRow("debugging port, /favicon.ico") << Route::DebuggingPort << true << QStringLiteral("debugging port");
    QTest::newRow("debugging port, only link rel=icon")
        << Route::DebuggingPort << false << QStringLiteral("debugging port");
    QTest::newRow("history, /favicon.ico") << Route::History << true << QStringLiteral("history");
    QTest::newRow("history, only link rel=icon") << Route::History << false << QStringLiteral("history");
}

void TestAddFromBrowser::addButtonTakesThePage()
{
    QFETCH(Route, route);
    QFETCH(bool, faviconServed);
    QFETCH(QString, expectedRoute);

    // Characters that Chromium's list of pages escapes for HTML, which the window title shows plain.
    const QString title = QStringLiteral("收藏 \"%1\" & <Yendra's>").arg(QString::fromLatin1(QTest::currentDataTag()));
    LocalHttpServer server;
    QVERIFY(server.isListening());
    const QColor iconColor = faviconServed ? FaviconColor : LinkIconColor;
    if (faviconServed) {
        server.serve(QStringLiteral("/page.html"), ok("text/html; charset=utf-8", pageHtml(title, {})));
        server.serve(QStringLiteral("/favicon.ico"), ok("image/x-icon", pictureFile("ICO", 16, FaviconColor)));
    } else {
        server.serve(QStringLiteral("/page.html"),
                     ok("text/html; charset=utf-8",
                        pageHtml(title, "<link rel=\"icon\" type=\"image/png\" href=\"/pictures/site.png\">")));
        server.serve(QStringLiteral("/pictures/site.png"), ok("image/png", pictureFile("PNG", 16, LinkIconColor)));
    }
    const QUrl page = server.url(QStringLiteral("/page.html"));

    startBrowser(route, page);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(browserWindowTitle(), title + QStringLiteral(" - Chromium"), 30000);
    TestCollection collection;
    QVERIFY2(collection.isValid(), qPrintable(collection.errorString()));
    // One bookmark, so that the collection opens at once instead of the welcome panel.
    collection.addBookmark(FixedRecords::Root, "Yendra", "http://yendra.example/");
    collection.close();
    startProgram(collection);
    if (QTest::currentTestFailed())
        return;
    if (route == Route::History) {
        // Chromium commits its history every few seconds: the page must be in the file before the click.
        const QString history = QDir(m_profile->path()).filePath(QStringLiteral("Default/History"));
        QTRY_COMPARE_WITH_TIMEOUT(historyAddress(history, title), page.toString(), 40000);
    }

    QString probe;
    QVERIFY2(clickAddButton(&probe), m_log.constData());
    qInfo("%s", qPrintable(probe));
    QVERIFY2(probe.startsWith(QStringLiteral("Chromium title ") + title + QStringLiteral(" address ") +
                              page.toString() + QStringLiteral(" by ") + expectedRoute + QLatin1Char(';')),
             qPrintable(probe));
    // The editor is up with the page; the download of its icon has ended.
    QString icon;
    QVERIFY2(waitForLogLine("site icon: ", &icon), m_log.constData());
    qInfo("%s", qPrintable(icon));
    QVERIFY2(icon.startsWith(QStringLiteral("picture,")), qPrintable(icon));
    takeScreenshot();

    // 是 stores the bookmark with the title and address shown and the downloaded icon as a new picture.
    click(YesButton);
    QJsonObject stored;
    const bool found = QTest::qWaitFor(
        [&] {
            for (const QJsonObject &r : E2e::dump(QStringLiteral(YENDRA_DATA_TOOL), collection.folder())) {
                if (r.value(QLatin1String("a")).toString() == title)
                    stored = r;
            }
            return !stored.isEmpty();
        },
        20000);
    QVERIFY2(found, m_log.constData());
    QCOMPARE(stored.value(QLatin1String("b")).toString(), page.toString());
    const int image = stored.value(QLatin1String("j")).toInt();
    QVERIFY2(image > 1, qPrintable(QString::number(image)));

    // The icon lists are written at the latest when the program ends.
    QVERIFY(E2e::stop(m_program.get()));
    QCOMPARE(m_program->exitCode(), 0);
    QFile file(collection.folder().largeListPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    IconList large;
    QVERIFY(large.readWithHeader(file.readAll()));
    const QImage picture = large.image(image);
    QVERIFY(!picture.isNull());
    // The served picture's colour, not the browser's or a stand-in.
    const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    QVERIFY2(closeTo(middle, iconColor), qPrintable(middle.name()));
}

// No browser on screen: the probe meets only the root window and the program's own windows (the
// sidebar and its backdrop lie on the grid's middle column) and the editor opens empty.
void TestAddFromBrowser::withoutBrowserTheEditorOpensEmpty()
{
    TestCollection collection;
    QVERIFY2(collection.isValid(), qPrintable(collection.errorString()));
    collection.addBookmark(FixedRecords::Root, "Yendra", "http://yendra.example/");
    collection.close();
    startProgram(collection);
    if (QTest::currentTestFailed())
        return;
    QString probe;
    QVERIFY2(clickAddButton(&probe), m_log.constData());
    qInfo("%s", qPrintable(probe));
    QVERIFY2(probe.startsWith(QStringLiteral("- title  address  by no browser window;")), qPrintable(probe));
    takeScreenshot();
}

QTEST_GUILESS_MAIN(TestAddFromBrowser)
#include "tst_addfrombrowser.moc"
