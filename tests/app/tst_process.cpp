#include "store/datafolder.h"
#include "store/entryrecord.h"
#include "store/initialdata.h"
#include "store/recorddatabase.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <signal.h>
#include <unistd.h>

enum class Breakage
{
    NotACollection,
    WrongType,
    NoRecords,
    GuardMissing,
    GuardIsFolder,
    DataFolderMissing,
    DataFolderReadOnly,
    CollectionReadOnly,
    ForeignJournal
};
Q_DECLARE_METATYPE(Breakage)

// Runs the real program from a temporary program folder (a copy of the executable with a data
// folder beside it) on the offscreen platform.
class TestProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void secondInstanceEndsAndTerminationSaves();
    void startFailureIsReported_data();
    void startFailureIsReported();
    void noDisplayIsAClearError();

private:
    std::unique_ptr<QProcess> start(const QProcessEnvironment &env);
    void runAsOrdinaryUser();
    QString program() const { return m_dir->filePath(QStringLiteral("yendra")); }
    DataFolder folder() const { return DataFolder::ofProgramFolder(m_dir->path()); }

    static constexpr uid_t NobodyId = 65534;
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_ordinaryUser = false;
};

void TestProcess::init()
{
    m_ordinaryUser = false;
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
    if (m_ordinaryUser) {
        // Root writes past file permissions; the program runs as "nobody", which owns the folder.
        process->setChildProcessModifier([] {
            if (::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)
                ::_exit(120);
        });
    }
    process->start(program(), {});
    return process;
}

// Makes file permissions count for the program: as root, hands the program folder to "nobody" and
// starts the program as that user.
void TestProcess::runAsOrdinaryUser()
{
    if (::geteuid() != 0)
        return;
    QDirIterator it(m_dir->path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList paths{m_dir->path()};
    while (it.hasNext())
        paths.append(it.next());
    for (const QString &path : paths)
        QVERIFY2(::chown(QFile::encodeName(path).constData(), NobodyId, NobodyId) == 0, qPrintable(path));
    m_ordinaryUser = true;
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
        QCOMPARE(dump.exitCode(), 0);
        lines = dump.readAllStandardOutput();
    }
    // The root's empty list (the only record whose path is "1@") gets the new bookmark.
    const QByteArray emptyRoot = R"("b":"","c":"","d":"","e":"1@")";
    QVERIFY2(lines.count(emptyRoot) == 1, lines.constData());
    lines.replace(emptyRoot, R"("b":"u3u","c":"","d":"","e":"1@")");
    lines += R"({"rec":3,"a":"One","b":"http://one.example/","c":"","d":"One","e":"1@","f":"","g":1,"h":0,)"
             R"("i":0,"j":1,"k":0,"m":false,"n":false,"o":false})"
             "\n";
    const QString jsonl = m_dir->filePath(QStringLiteral("c.jsonl"));
    {
        QFile f(jsonl);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(lines), qint64(lines.size()));
        QVERIFY(f.flush());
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

// Every start that cannot go on says what is wrong and where, first on standard error, then in a
// message box; a termination request closes the box and the run ends with code 1, the file untouched.
void TestProcess::startFailureIsReported_data()
{
    QTest::addColumn<Breakage>("breakage");
    QTest::addColumn<QString>("named"); // relative to the data folder

    const DataFolder names(QStringLiteral("."));
    QTest::newRow("not a collection") << Breakage::NotACollection << names.collectionPath();
    QTest::newRow("wrong-typed value") << Breakage::WrongType << names.collectionPath();
    QTest::newRow("no records at all") << Breakage::NoRecords << names.collectionPath();
    QTest::newRow("guard file missing") << Breakage::GuardMissing << names.guardPath();
    QTest::newRow("guard file is a folder") << Breakage::GuardIsFolder << names.guardPath();
    QTest::newRow("data folder missing") << Breakage::DataFolderMissing << QStringLiteral(".");
    QTest::newRow("data folder read-only") << Breakage::DataFolderReadOnly << QStringLiteral(".");
    QTest::newRow("collection read-only") << Breakage::CollectionReadOnly << names.collectionPath();
    QTest::newRow("another collection's journal beside it") << Breakage::ForeignJournal << names.collectionPath();
}

void TestProcess::startFailureIsReported()
{
    QFETCH(Breakage, breakage);
    QFETCH(QString, named);

    const DataFolder data = folder();
    switch (breakage) {
    case Breakage::NotACollection: {
        QFile db(data.collectionPath());
        QVERIFY(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray text = "not a collection";
        QCOMPARE(db.write(text), qint64(text.size()));
        QVERIFY(db.flush());
        break;
    }
    case Breakage::WrongType:
    case Breakage::NoRecords: {
        // Both pass the checks before the window shows and fail while the records are read.
        RecordDatabase db;
        QVERIFY2(db.open(data.collectionPath()), qPrintable(db.errorString()));
        if (breakage == Breakage::NoRecords)
            QVERIFY(db.clear());
        else
            QVERIFY(db.write(db.addBlank(), "m", FieldValue::text("yes")));
        QVERIFY(db.close());
        break;
    }
    case Breakage::GuardMissing:
        QVERIFY(QFile::remove(data.guardPath()));
        break;
    case Breakage::GuardIsFolder:
        QVERIFY(QFile::remove(data.guardPath()));
        QVERIFY(QDir().mkdir(data.guardPath()));
        break;
    case Breakage::DataFolderMissing:
        QVERIFY(QDir(data.dir()).removeRecursively());
        break;
    case Breakage::DataFolderReadOnly:
        runAsOrdinaryUser();
        QVERIFY(QFile::setPermissions(data.dir(), QFile::ReadOwner | QFile::ExeOwner));
        break;
    case Breakage::CollectionReadOnly:
        runAsOrdinaryUser();
        QVERIFY(QFile::setPermissions(data.collectionPath(), QFile::ReadOwner));
        break;
    case Breakage::ForeignJournal: {
        // A copied or restored folder can hold the journal of the collection it replaced: the same
        // layout, so only the records' checksums tell. It must stay as found, never be folded in.
        // Three records each, so the collection is loaded at once rather than welcomed.
        RecordDatabase own;
        QVERIFY2(own.open(data.collectionPath()), qPrintable(own.errorString()));
        QVERIFY(own.addBlank() == 3);
        QVERIFY(own.close());
        const QString other = m_dir->filePath(QStringLiteral("other.ud"));
        RecordDatabase fresh;
        QVERIFY2(fresh.create(other, collectionFields()), qPrintable(fresh.errorString()));
        QString error;
        QVERIFY2(writeFixedRecords(fresh, &error), qPrintable(error));
        QVERIFY(fresh.addBlank() == 3);
        QVERIFY(fresh.close());
        RecordDatabase writer;
        QVERIFY2(writer.open(other), qPrintable(writer.errorString()));
        QVERIFY(writer.write(FixedRecords::Root, fieldName(Field::Title), FieldValue::text("另一个")));
        QVERIFY(QFile::copy(other + QStringLiteral("-wal"), data.collectionPath() + QStringLiteral("-wal")));
        break;
    }
    }
    const auto journalBytes = [&data] {
        QFile wal(data.collectionPath() + QStringLiteral("-wal"));
        return wal.open(QIODevice::ReadOnly) ? wal.readAll() : QByteArray();
    };
    const QByteArray journalBefore = journalBytes();
    const auto collectionBytes = [&data] {
        QFile db(data.collectionPath());
        return db.open(QIODevice::ReadOnly) ? db.readAll() : QByteArray();
    };
    const QByteArray before = collectionBytes();

    auto process = start(offscreen());
    const QByteArray path = QFile::encodeName(QDir::cleanPath(QDir(data.dir()).filePath(named)));
    QByteArray error;
    QTRY_VERIFY2_WITH_TIMEOUT((error += process->readAllStandardError()).contains("yendra: " + path + ':'),
                              error.constData(), 20000);
    // The message box is up and waiting for the user.
    QCOMPARE(process->state(), QProcess::Running);
    ::kill(pid_t(process->processId()), SIGTERM);
    QVERIFY(process->waitForFinished(20000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 1);
    QCOMPARE(collectionBytes(), before);
    QCOMPARE(journalBytes(), journalBefore);
    QFile::setPermissions(data.dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
