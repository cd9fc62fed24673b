#include "store/datafolder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <signal.h>

// Runs the real program from a temporary program folder (a copy of the executable with a data
// folder beside it) on the offscreen platform.
class TestProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void secondInstanceEndsAndTerminationSaves();
    void damagedCollectionIsReported();
    void noDisplayIsAClearError();

private:
    std::unique_ptr<QProcess> start(const QProcessEnvironment &env);
    QString program() const { return m_dir->filePath(QStringLiteral("yendra")); }
    DataFolder folder() const { return DataFolder::ofProgramFolder(m_dir->path()); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestProcess::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QFile::copy(QStringLiteral(YENDRA_PROGRAM), program()));
    QVERIFY(QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(QProcess::execute(QStringLiteral(YENDRA_DATA_TOOL), {QStringLiteral("init"), folder().dir()}), 0);
}

std::unique_ptr<QProcess> TestProcess::start(const QProcessEnvironment &env)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->start(program(), {});
    return process;
}

static QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

void TestProcess::secondInstanceEndsAndTerminationSaves()
{
    // A collection with one bookmark loads at once and stays open while the program runs; its journal
    // exists only then, and only after the guard was taken.
    QByteArray lines;
    {
        QProcess dump;
        dump.start(QStringLiteral(YENDRA_DATA_TOOL), {QStringLiteral("dump"), folder().dir()});
        QVERIFY(dump.waitForFinished());
        lines = dump.readAllStandardOutput();
    }
    lines.replace(R"("b":"","c":"","d":"","e":"1@")", R"("b":"u3u","c":"","d":"","e":"1@")");
    lines += R"({"rec":3,"a":"One","b":"http://one.example/","c":"","d":"One","e":"1@","f":"","g":1,"h":0,)"
             R"("i":0,"j":1,"k":0,"m":false,"n":false,"o":false})"
             "\n";
    const QString jsonl = m_dir->filePath(QStringLiteral("c.jsonl"));
    {
        QFile f(jsonl);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lines);
    }
    QCOMPARE(QProcess::execute(QStringLiteral(YENDRA_DATA_TOOL), {QStringLiteral("load"), folder().dir(), jsonl}), 0);

    const QString wal = folder().collectionPath() + QStringLiteral("-wal");
    auto first = start(offscreen());
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(wal), 20000);

    // A second instance ends at once, silently, with exit code 0.
    QProcess second;
    second.setProcessEnvironment(offscreen());
    second.start(program(), {});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    QCOMPARE(first->state(), QProcess::Running);

    // SIGTERM ends the first through its normal exit: the collection is closed and its journal folded in.
    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(20000));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    QVERIFY(!QFile::exists(wal));

    // The guard is free again: the next start loads, and SIGINT ends it the same way.
    auto third = start(offscreen());
    QVERIFY(third->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(wal), 20000);
    ::kill(pid_t(third->processId()), SIGINT);
    QVERIFY(third->waitForFinished(20000));
    QCOMPARE(third->exitCode(), 0);
    QVERIFY(!QFile::exists(wal));
}

void TestProcess::damagedCollectionIsReported()
{
    QFile db(folder().collectionPath());
    QVERIFY(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
    db.write("not a collection");
    db.close();
    auto process = start(offscreen());
    // The message box waits for the user; the same line goes to standard error first.
    QByteArray error;
    QTRY_VERIFY_WITH_TIMEOUT((error += process->readAllStandardError()).contains(
                                 QFile::encodeName(folder().collectionPath())),
                             20000);
    process->kill();
    process->waitForFinished();
    QCOMPARE(db.size(), qint64(16));
}

void TestProcess::noDisplayIsAClearError()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    auto process = start(env);
    QVERIFY(process->waitForFinished(20000));
    QCOMPARE(process->exitCode(), 1);
    const QByteArray error = process->readAllStandardError();
    QVERIFY2(error.contains("no display"), error.constData());
    QCOMPARE(error.count('\n'), 1);
}

QTEST_GUILESS_MAIN(TestProcess)
#include "tst_process.moc"
