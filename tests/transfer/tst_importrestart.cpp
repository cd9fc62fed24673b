#include "platform/instanceguard.h"
#include "store/datafolder.h"
#include "store/savefile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <signal.h>

namespace {

QByteArray run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {})
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// The processes whose running file is program (the restarted instance is not our child).
QList<qint64> processesOf(const QString &program)
{
    QList<qint64> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QByteArray stat;
        if (!isPid || QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) != program)
            continue;
        // A finished process waiting to be reaped no longer runs.
        if (readFile(QStringLiteral("/proc/%1/stat").arg(pid), 4096, &stat, nullptr) && !stat.contains(") Z"))
            pids.append(pid);
    }
    return pids;
}

} // namespace

// The real program on a real X server: "导入 IE" clicked on the welcome panel imports the favorites
// folder and hands the collection to a new instance of the program, which loads it.
class TestImportRestart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void importRestartsTheProgram();

private:
    QProcessEnvironment environment() const;
    // What the instances wrote to standard error.
    QString errors() const
    {
        QByteArray bytes;
        readFile(m_dir.filePath(QStringLiteral("err.log")), 1 << 20, &bytes, nullptr);
        return QString::fromLocal8Bit(bytes);
    }

    QTemporaryDir m_dir;
    QProcess m_xserver;
    QString m_display;
};

void TestImportRestart::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs Xvfb and xdotool (scripts/setup installs them)");
    QVERIFY(m_dir.isValid());
    // The server picks a free display and writes its number to standard output once it accepts clients.
    // -noreset: otherwise it resets when the ending instance, its last client, leaves, and the new
    // instance may find no server to connect to.
    m_xserver.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                     QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QTRY_VERIFY_WITH_TIMEOUT(m_xserver.canReadLine() || m_xserver.state() == QProcess::NotRunning, 20000);
    m_display = QLatin1Char(':') + QString::fromLatin1(m_xserver.readLine().trimmed());
    QVERIFY2(m_display.size() > 1, "Xvfb did not start");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    QTRY_VERIFY_WITH_TIMEOUT(
        !run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")}, env).trimmed().isEmpty(), 20000);
}

void TestImportRestart::cleanupTestCase()
{
    m_xserver.terminate();
    m_xserver.waitForFinished(10000);
}

QProcessEnvironment TestImportRestart::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WINEPREFIX"));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    return env;
}

void TestImportRestart::importRestartsTheProgram()
{
    // A program folder of its own, and a Favorites tree copied over from Windows in the user's home.
    const QString program = m_dir.filePath(QStringLiteral("yendra"));
    QVERIFY(QFile::copy(QStringLiteral(YENDRA_PROGRAM), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const DataFolder folder = DataFolder::ofProgramFolder(m_dir.path());
    QCOMPARE(QProcess::execute(QStringLiteral(YENDRA_DATA_TOOL), {QStringLiteral("init"), folder.dir()}), 0);
    const QString favorites = m_dir.filePath(QStringLiteral("home/Favorites"));
    QVERIFY(QDir().mkpath(favorites + QStringLiteral("/Work")));
    QVERIFY(
        saveToFile(favorites + QStringLiteral("/Work/Mail.url"), "[InternetShortcut]\nURL=http://mail/\n", nullptr));
    QVERIFY(saveToFile(favorites + QStringLiteral("/Top.url"), "[InternetShortcut]\nURL=http://top/\n", nullptr));

    QProcess first;
    first.setProcessEnvironment(environment());
    // Files, not pipes: the new instance inherits them, and a pipe whose reader went away with the first
    // instance would end it at its first message.
    first.setStandardOutputFile(m_dir.filePath(QStringLiteral("out.log")));
    first.setStandardErrorFile(m_dir.filePath(QStringLiteral("err.log")));
    first.start(program, {});
    QVERIFY(first.waitForStarted());
    const auto stopAll = qScopeGuard([&] {
        for (qint64 pid : processesOf(program))
            ::kill(pid_t(pid), SIGKILL);
    });
    const QString xdotool = QStringLiteral("xdotool");
    const QStringList findWindow{QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--pid"),  QString::number(first.processId()),
                                 QStringLiteral("--name"), QStringLiteral("^Yendra$")};
    QTRY_VERIFY2_WITH_TIMEOUT(!run(xdotool, findWindow, environment()).trimmed().isEmpty(), qPrintable(errors()),
                              30000);

    // "导入 IE" lies at 95,174 in the welcome panel, whose top is at a third of the screen height; the
    // sidebar hangs 130 pixels left of the screen's middle.
    const QPoint sidebar(1280 / 2 - 150 + 20, 0);
    const QPoint link = sidebar + QPoint(95 + 20, 1024 / 3 + 174 + 8);
    run(xdotool,
        {QStringLiteral("mousemove"), QString::number(link.x()), QString::number(link.y()), QStringLiteral("click"),
         QStringLiteral("1")},
        environment());

    QVERIFY2(first.waitForFinished(30000), qPrintable(errors()));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QVERIFY2(first.exitCode() == 0, qPrintable(errors()));
    // The new instance shows its window and is then the only process of the program (starting it
    // detached forks in between); it holds the data folder's guard and has the imported collection open
    // (its journal exists only while a loaded collection is open; the welcome panel never opens it).
    const QStringList anyWindow{QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                QStringLiteral("^Yendra$"), QStringLiteral("getwindowpid")};
    qint64 next = 0;
    QTRY_VERIFY2_WITH_TIMEOUT((next = run(xdotool, anyWindow, environment()).split('\n').first().toLongLong()) > 0,
                              qPrintable(errors()), 30000);
    QVERIFY(next != first.processId());
    QTRY_COMPARE_WITH_TIMEOUT(processesOf(program), QList<qint64>{next}, 30000);
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(folder.collectionPath() + QStringLiteral("-wal")), qPrintable(errors()),
                              30000);
    InstanceGuard guard;
    QCOMPARE(guard.acquire(folder.guardPath()), InstanceGuard::Result::HeldElsewhere);
    const QByteArray dump = run(QStringLiteral(YENDRA_DATA_TOOL), {QStringLiteral("dump"), folder.dir()});
    QCOMPARE(dump.count('\n'), 5);
    QVERIFY2(dump.contains("\"a\":\"我的收藏\",\"b\":\"u3u4u\""), dump.constData());
    QVERIFY2(dump.contains("\"a\":\"Mail\",\"b\":\"http://mail/\""), dump.constData());

    // It ends as any instance does, and leaves the guard free.
    QCOMPARE(::kill(pid_t(next), SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(processesOf(program).isEmpty(), 30000);
    QCOMPARE(guard.acquire(folder.guardPath()), InstanceGuard::Result::Acquired);
}

QTEST_GUILESS_MAIN(TestImportRestart)
#include "tst_importrestart.moc"
