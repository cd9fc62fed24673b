#include "app/ui_autohide.h"
#include "capture/droppedfile.h"
#include "e2e/e2esupport.h"
#include "store/datafolder.h"
#include "support/testcollection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <signal.h>

namespace {

// A screen of the size most users have; every position below comes from the program's own geometry
// dump (YENDRA_GEOMETRY_FILE), never from numbers copied from the layout.
constexpr QSize Screen(1920, 1080);
constexpr int StepTimeoutMs = 20000;
const QString Password = QStringLiteral("secret-1");

// The favorites tree the import reads: two folders and a bookmark with a Chinese title.
struct Shortcut
{
    const char *path;
    const char *address;
};
constexpr Shortcut Favorites[] = {
    {"百度新闻.url", "http://news.yendra.example/"},    {"工作/Alpha.url", "http://alpha.yendra.example/"},
    {"工作/Beta.url", "http://beta.yendra.example/"},   {"工作/Gamma.url", "http://gamma.yendra.example/"},
    {"工作/Delta.url", "http://delta.yendra.example/"}, {"阅读/Epsilon.url", "http://epsilon.yendra.example/"},
};

// One control or one list row as the program's geometry dump gives it, in screen coordinates.
struct Control
{
    QString name;
    QString window;
    QString text;
    QRect rect;
    int row = -1;
    int number = 0;
    QString title;
};

using Geometry = QList<Control>;
using Records = QList<QJsonObject>;

QString str(const QJsonObject &r, const char *field)
{
    return r.value(QLatin1String(field)).toString();
}

int num(const QJsonObject &r, const char *field)
{
    return r.value(QLatin1String(field)).toInt();
}

std::optional<QJsonObject> recordTitled(const Records &records, const QString &title)
{
    for (const QJsonObject &r : records) {
        if (str(r, "a") == title && !r.value(QLatin1String("m")).toBool())
            return r;
    }
    return std::nullopt;
}

std::optional<QJsonObject> recordNumbered(const Records &records, int n)
{
    for (const QJsonObject &r : records) {
        if (num(r, "rec") == n)
            return r;
    }
    return std::nullopt;
}

// The record numbers of a "u"-, "*"- or "@"-list.
QList<int> listNumbers(const QString &list)
{
    QList<int> numbers;
    for (const QString &piece : list.split(QRegularExpression(QStringLiteral("[u*@]")), Qt::SkipEmptyParts)) {
        if (const int n = piece.toInt(); n > 0)
            numbers.append(n);
    }
    return numbers;
}

} // namespace

// The paths a user takes, end to end: the real program in a program folder of its own on a real X
// server (Xvfb), worked with real pointer and key events (xdotool). Each step checks what the
// program wrote through `yendra-data dump` and what it shows through its geometry dump, and leaves a
// screenshot named by the step. The steps build on each other and run in order.
class TestUserPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void firstStartAndStartUsing();
    void favoritesImportRestarts();
    void browseIntoCategoryAndBack();
    void searchByPinyinInitials();
    void addBookmarkThroughEditor();
    void pickUpThreeAndPutDown();
    void recentVisitsAndNewItems();
    void dropFileOnSidebar();
    void screenCaptureTool();
    void passwordAskedAfterRestart();
    void backupAndRestore();
    void autoHideAndPullTab();
    void exitThroughSigterm();

private:
    // The program and its process.
    void startProgram();
    void adoptRestartedInstance();
    bool programRunning() const;
    bool waitForProgramEnd(int timeoutMs = StepTimeoutMs);
    QByteArray programLog();

    // What the program shows.
    Geometry geometry();
    std::optional<Control> find(const Geometry &g, const QString &name,
                                const QString &window = QStringLiteral("SidebarWindow")) const;
    std::optional<Control> waitForControl(const QString &name, const std::function<bool(const Control &)> &ready = {},
                                          const QString &window = QStringLiteral("SidebarWindow"));
    bool waitForGone(const QString &name, const QString &window = QStringLiteral("SidebarWindow"));
    QList<Control> rows(const Geometry &g, const QString &list = QStringLiteral("超级列表框"),
                        const QString &window = QStringLiteral("SidebarWindow")) const;
    QStringList rowTitles(const QString &list = QStringLiteral("超级列表框"),
                          const QString &window = QStringLiteral("SidebarWindow"));
    bool waitForRows(const QStringList &titles, const QString &list = QStringLiteral("超级列表框"),
                     const QString &window = QStringLiteral("SidebarWindow"));
    std::optional<Control> rowTitled(const QString &title, const QString &list = QStringLiteral("超级列表框"));
    bool waitForCollectionShown();

    // The user's hands.
    void pointAt(QPoint p);
    void clickAt(QPoint p, int button = 1);
    bool click(const QString &name, const QString &window = QStringLiteral("SidebarWindow"));
    // A click on a bookmark row's title (not its icon), with the hover it needs first.
    bool clickRow(const QString &title, int button = 1);
    void type(const QString &text);
    void key(const QString &keys);
    bool typeInto(const QString &box, const QString &text);

    // What the program wrote.
    Records dump(QString *error = nullptr) const;
    bool checkData() const;
    void screenshot(const QString &step) const;
    bool addBookmark(const QString &title, const QString &address);
    bool unlock();

    E2e::XServer m_xserver;
    std::unique_ptr<TestCollection> m_collection;
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_programPath;
    QString m_geometryFile;
    QString m_openedFile;
    QString m_passwordFile;
    bool m_passwordSet = false;
    std::unique_ptr<QProcess> m_process; // the instance the test started, until it ends
    qint64 m_pid = 0;                    // the running instance, started by the test or by a restart
    QByteArray m_log;
    bool m_broken = false;
};

void TestUserPaths::initTestCase()
{
    if (const QStringList missing = E2e::missingTools({"Xvfb", "xdotool"}); !missing.isEmpty())
        QSKIP(qPrintable(missing.join(QLatin1Char(' ')) + QStringLiteral(" not installed")));
    QString error;
    QVERIFY2(m_xserver.start(Screen, &error), qPrintable(error));

    m_collection = std::make_unique<TestCollection>();
    QVERIFY2(m_collection->isValid(), qPrintable(m_collection->errorString()));
    m_collection->close();
    m_programPath = E2e::installProgram(QStringLiteral(YENDRA_PROGRAM), m_collection->programFolder());
    QVERIFY(!m_programPath.isEmpty());

    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    const QDir temp(m_temp->path());
    QVERIFY(temp.mkpath(QStringLiteral("home/Desktop")));
    QVERIFY(temp.mkpath(QStringLiteral("bin")));
    QVERIFY(temp.mkpath(QStringLiteral("runtime")));
    QVERIFY(QFile::setPermissions(temp.filePath(QStringLiteral("runtime")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_geometryFile = temp.filePath(QStringLiteral("geometry.jsonl"));
    m_openedFile = temp.filePath(QStringLiteral("opened.txt"));
    m_passwordFile = temp.filePath(QStringLiteral("password"));
    // The desktop's handler of addresses: it only notes what it was asked to open.
    const QString opener = temp.filePath(QStringLiteral("bin/xdg-open"));
    QFile script(opener);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$YENDRA_E2E_OPENED\"\n");
    script.close();
    QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile password(m_passwordFile);
    QVERIFY(password.open(QIODevice::WriteOnly));
    password.write(Password.toUtf8());
}

void TestUserPaths::init()
{
    if (m_broken)
        QSKIP("an earlier step failed; the steps build on each other");
}

void TestUserPaths::cleanup()
{
    if (QTest::currentTestFailed()) {
        m_broken = true;
        screenshot(QStringLiteral("failed-") + QString::fromLatin1(QTest::currentTestFunction()));
        qInfo("program output:\n%s", programLog().constData());
    }
}

void TestUserPaths::cleanupTestCase()
{
    if (programRunning()) {
        ::kill(pid_t(m_pid), SIGTERM);
        if (!waitForProgramEnd())
            ::kill(pid_t(m_pid), SIGKILL);
    }
    if (m_process)
        E2e::stop(m_process.get());
    m_xserver.stop();
}

// ---- the program and its process ------------------------------------------------------------------

void TestUserPaths::startProgram()
{
    QProcessEnvironment env = m_xserver.environment();
    const QDir temp(m_temp->path());
    const QString home = temp.filePath(QStringLiteral("home"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), temp.filePath(QStringLiteral("runtime")));
    for (const char *xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_DIRS"})
        env.remove(QLatin1String(xdg));
    env.insert(QStringLiteral("PATH"),
               temp.filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("YENDRA_E2E_OPENED"), m_openedFile);
    env.insert(QStringLiteral("YENDRA_GEOMETRY_FILE"), m_geometryFile);
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(m_programPath, {});
    QVERIFY2(m_process->waitForStarted(), qPrintable(m_process->errorString()));
    m_pid = m_process->processId();
    // The geometry dump answers once a window of the program is on the screen.
    QVERIFY2(QTest::qWaitFor(
                 [this] {
                     return !m_xserver
                                 .xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--pid"), QString::number(m_pid)})
                                 .trimmed()
                                 .isEmpty() ||
                            !programRunning();
                 },
                 StepTimeoutMs) &&
                 programRunning(),
             programLog().constData());
}

// After an import or a restore the running instance starts a new one and ends: the new one runs
// the same file, detached from the test.
void TestUserPaths::adoptRestartedInstance()
{
    const qint64 old = m_pid;
    QVERIFY2(waitForProgramEnd(), "the instance did not end for the restart");
    if (m_process)
        QCOMPARE(m_process->exitCode(), 0);
    qint64 found = 0;
    const QString target = QFileInfo(m_programPath).canonicalFilePath();
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                         const qint64 pid = entry.toLongLong();
                         if (pid > 0 && pid != old &&
                             QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == target)
                             found = pid;
                     }
                     return found != 0;
                 },
                 StepTimeoutMs),
             "no new instance was started");
    m_pid = found;
    QVERIFY(QTest::qWaitFor(
        [this] {
            return !m_xserver
                        .xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                  QString::number(m_pid)})
                        .trimmed()
                        .isEmpty();
        },
        StepTimeoutMs));
}

bool TestUserPaths::programRunning() const
{
    if (m_pid <= 0)
        return false;
    if (m_process && m_process->processId() == m_pid)
        return m_process->state() != QProcess::NotRunning;
    // A detached instance: gone, or ended and waiting to be reaped.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) != "Z";
}

bool TestUserPaths::waitForProgramEnd(int timeoutMs)
{
    if (m_process && m_process->processId() == m_pid)
        return m_process->state() == QProcess::NotRunning || m_process->waitForFinished(timeoutMs);
    return QTest::qWaitFor([this] { return !programRunning(); }, timeoutMs);
}

QByteArray TestUserPaths::programLog()
{
    if (m_process)
        m_log += m_process->readAll();
    return m_log;
}

// ---- what the program shows ----------------------------------------------------------------------

Geometry TestUserPaths::geometry()
{
    QFile::remove(m_geometryFile);
    if (!programRunning() || ::kill(pid_t(m_pid), SIGUSR1) != 0)
        return {};
    if (!QTest::qWaitFor([this] { return QFile::exists(m_geometryFile); }, 5000))
        return {};
    QFile file(m_geometryFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Geometry g;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        Control c;
        c.name = str(o, "name");
        c.window = str(o, "window");
        c.text = str(o, "text");
        c.rect = QRect(num(o, "x"), num(o, "y"), num(o, "w"), num(o, "h"));
        c.row = o.value(QLatin1String("row")).toInt(-1);
        c.number = num(o, "number");
        c.title = str(o, "title");
        g.append(c);
    }
    return g;
}

std::optional<Control> TestUserPaths::find(const Geometry &g, const QString &name, const QString &window) const
{
    for (const Control &c : g) {
        if (c.name == name && c.window == window && c.row < 0)
            return c;
    }
    return std::nullopt;
}

// The control once it is shown, fulfils `ready` and has stopped moving (panels slide in).
std::optional<Control> TestUserPaths::waitForControl(const QString &name,
                                                     const std::function<bool(const Control &)> &ready,
                                                     const QString &window)
{
    std::optional<Control> last;
    std::optional<Control> settled;
    [[maybe_unused]] const bool found = QTest::qWaitFor(
        [&] {
            const std::optional<Control> now = find(geometry(), name, window);
            if (now && (!ready || ready(*now)) && last && last->rect == now->rect) {
                settled = now;
                return true;
            }
            last = now;
            return false;
        },
        StepTimeoutMs);
    return settled;
}

bool TestUserPaths::waitForGone(const QString &name, const QString &window)
{
    return QTest::qWaitFor([&] { return !find(geometry(), name, window); }, StepTimeoutMs);
}

QList<Control> TestUserPaths::rows(const Geometry &g, const QString &list, const QString &window) const
{
    QList<Control> rows;
    for (const Control &c : g) {
        if (c.name == list && c.window == window && c.row >= 0)
            rows.append(c);
    }
    return rows;
}

QStringList TestUserPaths::rowTitles(const QString &list, const QString &window)
{
    QStringList titles;
    for (const Control &c : rows(geometry(), list, window))
        titles.append(c.title);
    return titles;
}

bool TestUserPaths::waitForRows(const QStringList &titles, const QString &list, const QString &window)
{
    QStringList shown;
    const bool ok = QTest::qWaitFor(
        [&] {
            shown = rowTitles(list, window);
            return shown == titles;
        },
        StepTimeoutMs);
    if (!ok)
        qWarning("rows of %s: %s, expected %s", qPrintable(list), qPrintable(shown.join(QLatin1Char('|'))),
                 qPrintable(titles.join(QLatin1Char('|'))));
    return ok;
}

std::optional<Control> TestUserPaths::rowTitled(const QString &title, const QString &list)
{
    for (const Control &c : rows(geometry(), list)) {
        if (c.title == title)
            return c;
    }
    return std::nullopt;
}

// The collection is on screen: the start cover has gone and the bookmark list is shown.
bool TestUserPaths::waitForCollectionShown()
{
    return waitForGone(QStringLiteral("登录图片框")) && waitForControl(QStringLiteral("超级列表框")).has_value();
}

// ---- the user's hands ----------------------------------------------------------------------------

void TestUserPaths::pointAt(QPoint p)
{
    // Two moves, so that the control under the pointer sees a move inside it, as from a real hand.
    m_xserver.xdotool({QStringLiteral("mousemove"), QString::number(p.x() - 2), QString::number(p.y()),
                       QStringLiteral("sleep"), QStringLiteral("0.05"), QStringLiteral("mousemove"),
                       QString::number(p.x()), QString::number(p.y()), QStringLiteral("sleep"), QStringLiteral("0.1")});
}

void TestUserPaths::clickAt(QPoint p, int button)
{
    pointAt(p);
    m_xserver.xdotool({QStringLiteral("click"), QString::number(button)});
}

bool TestUserPaths::click(const QString &name, const QString &window)
{
    const std::optional<Control> c = waitForControl(name, {}, window);
    if (!c) {
        qWarning("%s is not shown", qPrintable(name));
        return false;
    }
    clickAt(c->rect.center());
    return true;
}

bool TestUserPaths::clickRow(const QString &title, int button)
{
    std::optional<Control> row;
    if (!QTest::qWaitFor([&] { return (row = rowTitled(title)).has_value(); }, StepTimeoutMs)) {
        qWarning("no row titled %s", qPrintable(title));
        return false;
    }
    // Right of the icon, which has a meaning of its own (the editor).
    clickAt(QPoint(row->rect.left() + row->rect.width() / 2, row->rect.center().y()), button);
    return true;
}

void TestUserPaths::type(const QString &text)
{
    m_xserver.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

void TestUserPaths::key(const QString &keys)
{
    m_xserver.xdotool({QStringLiteral("key"), keys});
}

bool TestUserPaths::typeInto(const QString &box, const QString &text)
{
    if (!click(box))
        return false;
    key(QStringLiteral("ctrl+a"));
    key(QStringLiteral("BackSpace"));
    type(text);
    return true;
}

// ---- what the program wrote ----------------------------------------------------------------------

Records TestUserPaths::dump(QString *error) const
{
    return E2e::dump(QStringLiteral(YENDRA_DATA_TOOL), m_collection->folder(),
                     m_passwordSet ? m_passwordFile : QString(), error);
}

bool TestUserPaths::checkData() const
{
    QStringList arguments{QStringLiteral("check"), m_collection->folder().dir()};
    if (m_passwordSet)
        arguments << QStringLiteral("--password-file") << m_passwordFile;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(YENDRA_DATA_TOOL), arguments);
    const bool ok = p.waitForFinished(StepTimeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        qWarning("yendra-data check: %s", p.readAll().constData());
    return ok;
}

void TestUserPaths::screenshot(const QString &step) const
{
    m_xserver.screenshot(QStringLiteral("userpaths-") + step);
}

// The add button with no browser on the screen opens the bookmark editor empty; the title and the
// address are typed, 是 stores the bookmark.
bool TestUserPaths::addBookmark(const QString &title, const QString &address)
{
    if (!click(QStringLiteral("图形按钮5")))
        return false;
    if (!waitForControl(QStringLiteral("yy标题编辑框")))
        return false;
    if (!typeInto(QStringLiteral("yy标题编辑框"), title) || !typeInto(QStringLiteral("yy地址编辑框"), address))
        return false;
    if (!waitForControl(QStringLiteral("yy地址编辑框"), [&](const Control &c) { return c.text == address; }))
        return false;
    screenshot(QStringLiteral("editor-") + title);
    if (!click(QStringLiteral("yy图形按钮y")))
        return false;
    return waitForGone(QStringLiteral("收藏图片框"));
}

// The password panel asks; the password typed and Return load the collection.
bool TestUserPaths::unlock()
{
    if (!waitForControl(QStringLiteral("编辑框3")))
        return false;
    if (!typeInto(QStringLiteral("编辑框3"), Password))
        return false;
    key(QStringLiteral("Return"));
    return waitForCollectionShown();
}

// ---- the steps -----------------------------------------------------------------------------------

// A new collection starts with the welcome panel; "开始使用" shows the (empty) collection, and
// "退出" ends the run with nothing changed.
void TestUserPaths::firstStartAndStartUsing()
{
    const Records before = dump();
    QCOMPARE(before.size(), 2);
    startProgram();
    if (QTest::currentTestFailed())
        return;
    const std::optional<Control> start =
        waitForControl(QStringLiteral("标签42"), [](const Control &c) { return c.text == QStringLiteral("开始使用"); });
    QVERIFY2(start, "the welcome panel is not shown");
    QVERIFY(find(geometry(), QStringLiteral("图片框15")));
    screenshot(QStringLiteral("01-welcome"));

    clickAt(start->rect.center());
    QVERIFY2(waitForCollectionShown(), "开始使用 did not show the collection");
    QVERIFY(rowTitles().isEmpty());
    screenshot(QStringLiteral("01-started"));

    QVERIFY(click(QStringLiteral("透明标签4")));
    QVERIFY2(waitForProgramEnd(), "退出 did not end the program");
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process->exitCode(), 0);
    QCOMPARE(dump(), before);
    QVERIFY(checkData());
}

// Still only the fixed records: the welcome panel again. "导入 IE" reads the favorites folder,
// and a new instance shows the imported collection.
void TestUserPaths::favoritesImportRestarts()
{
    const QDir favorites(QDir(m_temp->path()).filePath(QStringLiteral("home/Favorites")));
    for (const Shortcut &s : Favorites) {
        const QString path = favorites.filePath(QString::fromUtf8(s.path));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[InternetShortcut]\r\nURL=" + QByteArray(s.address) + "\r\n");
    }
    startProgram();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(waitForControl(QStringLiteral("图片框15")));
    QVERIFY(click(QStringLiteral("标签40")));
    adoptRestartedInstance();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(waitForCollectionShown(), "the restarted instance does not show the collection");
    QVERIFY(waitForRows({QStringLiteral("工作"), QStringLiteral("阅读"), QStringLiteral("百度新闻")}));
    screenshot(QStringLiteral("02-imported"));

    const Records records = dump();
    QCOMPARE(records.size(), 2 + 2 + int(std::size(Favorites)));
    const std::optional<QJsonObject> work = recordTitled(records, QStringLiteral("工作"));
    QVERIFY(work);
    QCOMPARE(num(*work, "j"), 0); // a category
    for (const char *title : {"Alpha", "Beta", "Gamma", "Delta"}) {
        const std::optional<QJsonObject> r = recordTitled(records, QLatin1String(title));
        QVERIFY2(r, title);
        QCOMPARE(num(*r, "g"), num(*work, "rec"));
        QVERIFY(str(*r, "b").startsWith(QStringLiteral("http://") + QString::fromLatin1(title).toLower()));
    }
    QVERIFY(checkData());
}

// A click on a category row opens it (its name on the category bar, its path row added) and stores
// the path; the category left keeps where its hover pointer was. A click on the root's path row leads
// back.
void TestUserPaths::browseIntoCategoryAndBack()
{
    const std::optional<Control> work = rowTitled(QStringLiteral("工作"));
    QVERIFY(work);
    pointAt(QPoint(work->rect.center().x(), work->rect.center().y()));
    const std::optional<Control> pointer = waitForControl(QStringLiteral("指针标签"));
    QVERIFY(pointer);
    clickAt(QPoint(work->rect.center().x(), work->rect.center().y()));
    QVERIFY(waitForRows(
        {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Delta"), QStringLiteral("Gamma")}));
    QVERIFY(
        waitForControl(QStringLiteral("分类标题"), [](const Control &c) { return c.text == QStringLiteral("工作"); }));
    const QList<Control> path = rows(geometry(), QStringLiteral("分类列表框"));
    QVERIFY(!path.isEmpty());
    QCOMPARE(path.first().number, 1);
    screenshot(QStringLiteral("03-category"));
    Records records = dump();
    QCOMPARE(listNumbers(str(*recordNumbered(records, 1), "e")).value(path.size()),
             num(*recordTitled(records, QStringLiteral("工作")), "rec"));
    // The sidebar's window hangs from the screen's top edge: its y is the screen's.
    QCOMPARE(num(*recordNumbered(records, 1), "k"), pointer->rect.top());

    clickAt(path.first().rect.center());
    QVERIFY(waitForRows({QStringLiteral("工作"), QStringLiteral("阅读"), QStringLiteral("百度新闻")}));
    QVERIFY(rows(geometry(), QStringLiteral("分类列表框")).size() < path.size());
    screenshot(QStringLiteral("03-back"));
    records = dump();
    QCOMPARE(str(*recordNumbered(records, 1), "e"), QStringLiteral("1@"));
}

// Latin letters match the pinyin initials of a Chinese title: "bdxw" finds 百度新闻, the same records
// as yendra-data search; emptying the box returns to the category.
void TestUserPaths::searchByPinyinInitials()
{
    QVERIFY(typeInto(QStringLiteral("查找编辑框"), QStringLiteral("bdxw")));
    QVERIFY(waitForRows({QStringLiteral("百度新闻")}));
    QProcess search;
    search.start(QStringLiteral(YENDRA_DATA_TOOL),
                 {QStringLiteral("search"), m_collection->folder().dir(), QStringLiteral("bdxw")});
    QVERIFY(search.waitForFinished(StepTimeoutMs));
    const std::optional<QJsonObject> news = recordTitled(dump(), QStringLiteral("百度新闻"));
    QVERIFY(news);
    QCOMPARE(search.readAllStandardOutput().trimmed(), QByteArray::number(num(*news, "rec")));
    screenshot(QStringLiteral("04-search"));

    key(QStringLiteral("ctrl+a"));
    key(QStringLiteral("BackSpace"));
    QVERIFY(waitForRows({QStringLiteral("工作"), QStringLiteral("阅读"), QStringLiteral("百度新闻")}));
}

// The add button and the bookmark editor store a new bookmark among the new items.
void TestUserPaths::addBookmarkThroughEditor()
{
    QVERIFY(addBookmark(QStringLiteral("Yendra Home"), QStringLiteral("http://home.yendra.example/")));
    screenshot(QStringLiteral("05-added"));
    std::optional<QJsonObject> added;
    QVERIFY(QTest::qWaitFor([&] { return (added = recordTitled(dump(), QStringLiteral("Yendra Home"))).has_value(); },
                            StepTimeoutMs));
    QCOMPARE(str(*added, "b"), QStringLiteral("http://home.yendra.example/"));
    QCOMPARE(num(*added, "g"), 2);
    QVERIFY(listNumbers(str(*recordNumbered(dump(), 2), "b")).contains(num(*added, "rec")));
}

// Three right clicks pick up three bookmarks into the popup; a click on the popup puts them down in
// another category.
void TestUserPaths::pickUpThreeAndPutDown()
{
    QVERIFY(clickRow(QStringLiteral("工作")));
    QVERIFY(waitForRows(
        {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Delta"), QStringLiteral("Gamma")}));
    const QStringList picked{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
    for (const QString &title : picked) {
        QVERIFY(clickRow(title, 3));
        QVERIFY(QTest::qWaitFor([&] { return !rowTitles().contains(title); }, StepTimeoutMs));
    }
    QVERIFY(waitForRows(picked, QStringLiteral("超级列表框"), QStringLiteral("PickupPopup")));
    screenshot(QStringLiteral("06-picked-up"));
    Records records = dump();
    for (const QString &title : picked)
        QVERIFY2(recordTitled(records, title)->value(QLatin1String("n")).toBool(), qPrintable(title));

    const QList<Control> path = rows(geometry(), QStringLiteral("分类列表框"));
    QVERIFY(!path.isEmpty());
    clickAt(path.first().rect.center());
    QVERIFY(clickRow(QStringLiteral("阅读")));
    QVERIFY(waitForRows({QStringLiteral("Epsilon")}));
    // Over the only row's last pixels (the line goes under it; the first 23 pixels of a row put it
    // above), then onto the popup's near edge. The popup keeps the sidebar shown while the pointer is on
    // it, but it goes with the put-down: a pointer left further right than the auto-hide watch's reach
    // would then hide the sidebar at once.
    const std::optional<Control> epsilon = rowTitled(QStringLiteral("Epsilon"));
    QVERIFY(epsilon);
    pointAt(QPoint(epsilon->rect.center().x(), epsilon->rect.bottom() - 1));
    const std::optional<Control> popup =
        waitForControl(QStringLiteral("PickupPopup"), {}, QStringLiteral("PickupPopup"));
    QVERIFY(popup);
    screenshot(QStringLiteral("06-before-put-down"));
    clickAt(QPoint(popup->rect.left() + 20, popup->rect.center().y()));
    QVERIFY(waitForGone(QStringLiteral("PickupPopup"), QStringLiteral("PickupPopup")));
    QVERIFY(waitForRows(
        {QStringLiteral("Epsilon"), QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    screenshot(QStringLiteral("06-put-down"));

    records = dump();
    const int reading = num(*recordTitled(records, QStringLiteral("阅读")), "rec");
    QList<int> expected{num(*recordTitled(records, QStringLiteral("Epsilon")), "rec")};
    for (const QString &title : picked) {
        const QJsonObject r = *recordTitled(records, title);
        QCOMPARE(num(r, "g"), reading);
        QVERIFY(!r.value(QLatin1String("n")).toBool());
        expected.append(num(r, "rec"));
    }
    QCOMPARE(listNumbers(str(*recordNumbered(records, reading), "b")), expected);
    QVERIFY(checkData());
}

// Opening a bookmark hands its address to the desktop and notes the visit; "..." lists the recent
// visits, the count label the new items.
void TestUserPaths::recentVisitsAndNewItems()
{
    QVERIFY(clickRow(QStringLiteral("Beta")));
    QVERIFY(QTest::qWaitFor(
        [this] {
            QFile opened(m_openedFile);
            return opened.open(QIODevice::ReadOnly) && opened.readAll() == "http://beta.yendra.example/\n";
        },
        StepTimeoutMs));
    const Records records = dump();
    const int beta = num(*recordTitled(records, QStringLiteral("Beta")), "rec");
    QCOMPARE(listNumbers(str(*recordNumbered(records, 2), "d")).value(0), beta);

    QVERIFY(click(QStringLiteral("透明标签2")));
    QVERIFY(waitForControl(QStringLiteral("分类标题"),
                           [](const Control &c) { return c.text == QStringLiteral("最近访问"); }));
    QVERIFY(waitForRows({QStringLiteral("Beta")}));
    screenshot(QStringLiteral("07-recent-visits"));

    QVERIFY(click(QStringLiteral("添加标签")));
    QVERIFY(
        waitForControl(QStringLiteral("分类标题"), [](const Control &c) { return c.text == QStringLiteral("新"); }));
    QVERIFY(waitForRows({QStringLiteral("Yendra Home")}));
    screenshot(QStringLiteral("07-new-items"));

    // The category shown before the views is the last path row: a click on it returns there.
    const QList<Control> path = rows(geometry(), QStringLiteral("分类列表框"));
    QVERIFY(!path.isEmpty());
    clickAt(path.last().rect.center());
    QVERIFY(waitForRows(
        {QStringLiteral("Epsilon"), QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
}

// A file dragged out of another program (the drag helper, over the desktop beside the sidebar) and
// dropped on the bookmark list through XDND: the editor for a new bookmark proposes the name before
// the last "." as the title, the extension as the remark and the path as the address. 否 closes it
// and nothing is stored.
void TestUserPaths::dropFileOnSidebar()
{
    const QString name = QStringLiteral("季度 报告.v2");
    const QString file = QDir(m_temp->path()).filePath(name + QStringLiteral(".pdf"));
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    pdf.close();
    const Records before = dump();

    const Geometry g = geometry();
    const std::optional<Control> backdrop = find(g, QStringLiteral("BackdropWindow"), QStringLiteral("BackdropWindow"));
    const std::optional<Control> list = find(g, QStringLiteral("超级列表框"));
    QVERIFY(backdrop && list);
    // The source lies right of the backdrop but inside the auto-hide band, so that the sidebar stays
    // while the pointer is on the source.
    const int left = backdrop->rect.right() + 4;
    const QRect source(left, list->rect.center().y(), backdrop->rect.left() + AutoHide::RightReach - 4 - left, 80);
    QVERIFY2(source.width() >= 20, "no room for the source beside the sidebar");
    // Low in the list, well below the strip at the top where drops are ignored.
    const QPoint target(list->rect.center().x(), list->rect.center().y() + 20);
    QVERIFY(target.y() > DroppedFile::IgnoredTop);

    E2e::Program helper;
    QVERIFY2(helper.start(QStringLiteral(YENDRA_DRAG_HELPER),
                          {file, QString::number(source.x()), QString::number(source.y()),
                           QString::number(source.width()), QString::number(source.height())},
                          m_xserver.environment()),
             helper.output().constData());
    QVERIFY2(!helper.waitForLine("shown", StepTimeoutMs).isEmpty(), helper.output().constData());
    screenshot(QStringLiteral("07b-drag-source"));

    pointAt(source.center());
    m_xserver.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    QVERIFY2(!helper.waitForLine("dragging", StepTimeoutMs).isEmpty(), helper.output().constData());
    // The drag looks for a target as the pointer moves: a hand's path in small steps.
    QStringList path;
    constexpr int Steps = 12;
    for (int i = 1; i <= Steps; ++i) {
        const QPoint at = source.center() + (target - source.center()) * i / Steps;
        path << QStringLiteral("mousemove") << QString::number(at.x()) << QString::number(at.y())
             << QStringLiteral("sleep") << QStringLiteral("0.03");
    }
    m_xserver.xdotool(path);
    const bool accepted = !helper.waitForLine("target accepts", StepTimeoutMs).isEmpty();
    screenshot(QStringLiteral("07b-dragging"));
    m_xserver.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    QVERIFY2(accepted, helper.output().constData());
    QCOMPARE(helper.waitForLine("dropped", StepTimeoutMs), QByteArray("dropped copy"));

    QVERIFY(waitForControl(QStringLiteral("yy标题编辑框"), [&](const Control &c) { return c.text == name; }));
    const Geometry editor = geometry();
    QCOMPARE(find(editor, QStringLiteral("yy地址编辑框")).value_or(Control()).text, file);
    QCOMPARE(find(editor, QStringLiteral("yy备注编辑框")).value_or(Control()).text, QStringLiteral("pdf"));
    screenshot(QStringLiteral("07b-dropped-file"));

    QVERIFY(click(QStringLiteral("yy图形按钮n")));
    QVERIFY(waitForGone(QStringLiteral("收藏图片框")));
    QCOMPARE(dump(), before);
}

// The screen-region capture tool, opened by 截图标签 in the bookmark editor (see addBookmark()); its
// step belongs here. Until then tst_captureregion drives the tool on its own.
void TestUserPaths::screenCaptureTool()
{
    QSKIP("the capture tool's path is not part of these steps yet (tst_captureregion drives it alone)");
}

// A password set in the settings panel protects the collection: the next start asks for it, a
// wrong one is refused, the panel's 退出 ends the run, and the right one loads.
void TestUserPaths::passwordAskedAfterRestart()
{
    const Records before = dump();
    QVERIFY(click(QStringLiteral("透明标签1")));
    QVERIFY(waitForControl(QStringLiteral("sz编辑框2")));
    QVERIFY(typeInto(QStringLiteral("sz编辑框2"), Password));
    QVERIFY(typeInto(QStringLiteral("sz编辑框3"), Password));
    screenshot(QStringLiteral("08-settings"));
    QVERIFY(click(QStringLiteral("sz确定图形按钮")));
    QVERIFY2(waitForGone(QStringLiteral("设置图片框")),
             qPrintable(find(geometry(), QStringLiteral("密码提示框")).value_or(Control()).text));
    m_passwordSet = true;
    QString error;
    const Records records = dump(&error);
    QVERIFY2(!records.isEmpty(), qPrintable(error));
    QCOMPARE(records, before);
    m_passwordSet = false;
    QVERIFY(dump().isEmpty()); // without the password the records cannot be read
    m_passwordSet = true;

    QVERIFY(click(QStringLiteral("透明标签4")));
    QVERIFY(waitForProgramEnd());
    QCOMPARE(m_process->exitCode(), 0);
    startProgram();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(waitForControl(QStringLiteral("编辑框3")));
    screenshot(QStringLiteral("08-password-asked"));
    QVERIFY(typeInto(QStringLiteral("编辑框3"), QStringLiteral("wrong")));
    key(QStringLiteral("Return"));
    QVERIFY(waitForControl(QStringLiteral("透明标签6"),
                           [](const Control &c) { return c.text == QStringLiteral("密码错误"); }));
    screenshot(QStringLiteral("08-wrong-password"));
    QVERIFY(find(geometry(), QStringLiteral("登录图片框")));
    // The panel's own 退出 ends the run without loading anything.
    QVERIFY(click(QStringLiteral("图形按钮6")));
    QVERIFY(waitForProgramEnd());
    QCOMPARE(m_process->exitCode(), 0);
    QCOMPARE(dump(), before);

    startProgram();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(unlock());
    screenshot(QStringLiteral("08-unlocked"));
}

// "备份" writes bak.u onto the desktop; a bookmark added afterwards is gone once "恢复" has put the
// backup back and the program has started again.
void TestUserPaths::backupAndRestore()
{
    const QString backupFile = QDir(m_temp->path()).filePath(QStringLiteral("home/Desktop/bak.u"));
    QVERIFY(click(QStringLiteral("透明标签11")));
    QVERIFY(click(QStringLiteral("sz密码设置透明标签1")));
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(backupFile).size() > 0; }, StepTimeoutMs));
    QVERIFY(waitForControl(QStringLiteral("备份提示框"), [](const Control &c) { return !c.text.isEmpty(); }));
    screenshot(QStringLiteral("09-backed-up"));
    QVERIFY(click(QStringLiteral("fl图形按钮c1")));
    QVERIFY(waitForGone(QStringLiteral("备份图片框")));

    QVERIFY(addBookmark(QStringLiteral("After Backup"), QStringLiteral("http://after.yendra.example/")));
    QVERIFY(QTest::qWaitFor([&] { return recordTitled(dump(), QStringLiteral("After Backup")).has_value(); },
                            StepTimeoutMs));

    QVERIFY(click(QStringLiteral("透明标签11")));
    QVERIFY(click(QStringLiteral("sz密码设置透明标签2")));
    adoptRestartedInstance();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(unlock());
    screenshot(QStringLiteral("09-restored"));
    const Records records = dump();
    QVERIFY(!recordTitled(records, QStringLiteral("After Backup")));
    QVERIFY(recordTitled(records, QStringLiteral("Yendra Home")));
    QVERIFY(checkData());
}

// The pointer far to the side hides the sidebar and brings the pull tab down; touching the tab
// brings the sidebar back.
void TestUserPaths::autoHideAndPullTab()
{
    QVERIFY(waitForControl(QStringLiteral("SidebarWindow")));
    pointAt(QPoint(40, Screen.height() / 2));
    QVERIFY(waitForGone(QStringLiteral("SidebarWindow")));
    const std::optional<Control> tab = waitForControl(
        QStringLiteral("PullTab"), [](const Control &c) { return c.rect.top() == 0; }, QStringLiteral("PullTab"));
    QVERIFY2(tab, "the pull tab did not come down");
    screenshot(QStringLiteral("10-hidden"));

    pointAt(QPoint(tab->rect.center().x(), 5));
    QVERIFY(waitForControl(QStringLiteral("SidebarWindow")));
    QVERIFY(waitForGone(QStringLiteral("PullTab"), QStringLiteral("PullTab")));
    screenshot(QStringLiteral("10-returned"));
}

// "退出" ends the restarted instance, and the next start shows the category left. A run ended by
// SIGTERM (logout, shutdown) while an entry is held saves as "退出" does: the next start shows the
// same category with the entry in the popup again, and it can be put down.
void TestUserPaths::exitThroughSigterm()
{
    QVERIFY(click(QStringLiteral("透明标签4")));
    QVERIFY(waitForProgramEnd());
    QVERIFY(checkData());

    startProgram();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(unlock());
    QVERIFY(
        waitForControl(QStringLiteral("分类标题"), [](const Control &c) { return c.text == QStringLiteral("阅读"); }));
    QVERIFY(waitForRows(
        {QStringLiteral("Epsilon"), QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    const QList<Control> path = rows(geometry(), QStringLiteral("分类列表框"));
    QVERIFY(!path.isEmpty());
    clickAt(path.first().rect.center());
    QVERIFY(clickRow(QStringLiteral("工作")));
    QVERIFY(waitForRows({QStringLiteral("Delta")}));
    QVERIFY(clickRow(QStringLiteral("Delta"), 3));
    QVERIFY(waitForRows({QStringLiteral("Delta")}, QStringLiteral("超级列表框"), QStringLiteral("PickupPopup")));
    screenshot(QStringLiteral("11-before-sigterm"));

    ::kill(pid_t(m_pid), SIGTERM);
    QVERIFY(waitForProgramEnd());
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process->exitCode(), 0);
    QVERIFY(checkData());
    Records records = dump();
    const int work = num(*recordTitled(records, QStringLiteral("工作")), "rec");
    const QList<int> navigation = listNumbers(str(*recordNumbered(records, 1), "e"));
    QVERIFY(!navigation.isEmpty());
    QCOMPARE(navigation.last(), work);
    QVERIFY(recordTitled(records, QStringLiteral("Delta"))->value(QLatin1String("n")).toBool());

    startProgram();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(unlock());
    QVERIFY(
        waitForControl(QStringLiteral("分类标题"), [](const Control &c) { return c.text == QStringLiteral("工作"); }));
    QVERIFY(waitForRows({QStringLiteral("Delta")}, QStringLiteral("超级列表框"), QStringLiteral("PickupPopup")));
    QVERIFY(rowTitles().isEmpty());
    screenshot(QStringLiteral("11-held-after-restart"));
    const std::optional<Control> popup =
        waitForControl(QStringLiteral("PickupPopup"), {}, QStringLiteral("PickupPopup"));
    QVERIFY(popup);
    clickAt(QPoint(popup->rect.left() + 20, popup->rect.center().y()));
    QVERIFY(waitForRows({QStringLiteral("Delta")}));
    records = dump();
    const QJsonObject delta = *recordTitled(records, QStringLiteral("Delta"));
    QVERIFY(!delta.value(QLatin1String("n")).toBool());
    QCOMPARE(num(delta, "g"), work);

    QVERIFY(click(QStringLiteral("透明标签4")));
    QVERIFY(waitForProgramEnd());
    QCOMPARE(m_process->exitCode(), 0);
    QVERIFY(checkData());
}

QTEST_GUILESS_MAIN(TestUserPaths)
#include "tst_userpaths.moc"
