#include "store/savefile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// A device that accepts the first `limit` bytes and then refuses to write.
class FailDevice : public QBuffer
{
public:
    explicit FailDevice(qint64 limit) : m_limit(limit) {}

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        if (pos() >= m_limit) {
            setErrorString(QStringLiteral("device full"));
            return -1;
        }
        return QBuffer::writeData(data, qMin(len, m_limit - pos()));
    }

private:
    qint64 m_limit;
};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void saveReplacesWholeFile();
    void saveFailureNamesPathAndKeepsOldFile_data();
    void saveFailureNamesPathAndKeepsOldFile();
    void writeAllReportsShortWrites();
#ifdef Q_OS_UNIX
    void sizeLimitKeepsOldFile();
#endif
    void readFileChecksSize_data();
    void readFileChecksSize();
    void readMissingFileNamesPath();
};

void TestSaveFile::saveReplacesWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.ud"));
    QString error;
    QVERIFY2(saveToFile(path, QByteArray(5000, 'a'), &error), qPrintable(error));
    // A shorter content must not leave the tail of the longer one behind.
    QVERIFY2(saveToFile(path, QByteArray("short"), &error), qPrintable(error));
    QCOMPARE(contentOf(path), QByteArray("short"));
    QVERIFY2(saveToFile(path, QByteArray(), &error), qPrintable(error));
    QCOMPARE(contentOf(path), QByteArray());
    // No temporary files are left beside the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("list.ud")});
}

void TestSaveFile::saveFailureNamesPathAndKeepsOldFile_data()
{
    QTest::addColumn<QString>("target"); // relative to the temporary folder
    QTest::newRow("folder missing") << QStringLiteral("missing/list.ud");
    QTest::newRow("parent is a file") << QStringLiteral("plain.txt/list.ud");
    QTest::newRow("target is a folder") << QStringLiteral("folder");
}

void TestSaveFile::saveFailureNamesPathAndKeepsOldFile()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(QDir(dir.path() + QStringLiteral("/folder")).mkdir(QStringLiteral("inner")));
    QString error;
    QVERIFY2(saveToFile(dir.filePath(QStringLiteral("plain.txt")), "old", &error), qPrintable(error));

    const QString path = dir.filePath(target);
    QVERIFY(!saveToFile(path, QByteArray("new content"), &error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(contentOf(dir.filePath(QStringLiteral("plain.txt"))), QByteArray("old"));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
}

void TestSaveFile::writeAllReportsShortWrites()
{
    FailDevice device(10);
    QVERIFY(device.open(QIODevice::WriteOnly));
    QString error;
    QVERIFY(!writeAll(&device, QByteArray(100, 'x'), &error));
    QCOMPARE(error, QStringLiteral("device full"));

    FailDevice roomy(1000);
    QVERIFY(roomy.open(QIODevice::WriteOnly));
    QVERIFY2(writeAll(&roomy, QByteArray(100, 'x'), &error), qPrintable(error));
    QCOMPARE(roomy.data(), QByteArray(100, 'x'));
}

#ifdef Q_OS_UNIX
// A write that runs out of room (here a file-size limit, as on a full disk) must fail and leave the old
// file whole. Data small enough to sit in a write buffer is the case that used to pass unnoticed.
void TestSaveFile::sizeLimitKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.ud"));
    QString error;
    QVERIFY2(saveToFile(path, QByteArray(500, 'o'), &error), qPrintable(error));

    rlimit previous{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    limited.rlim_cur = 1000;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool small = saveToFile(path, QByteArray(3000, 'n'), &error);
    const bool large = saveToFile(path, QByteArray(100000, 'n'), &error);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!small);
    QVERIFY(!large);
    QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(contentOf(path), QByteArray(500, 'o'));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}
#endif

void TestSaveFile::readFileChecksSize_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<qint64>("maxSize");
    QTest::addColumn<bool>("ok");
    QTest::newRow("empty") << 0 << qint64(10) << true;
    QTest::newRow("exactly the limit") << 70000 << qint64(70000) << true;
    QTest::newRow("one byte over") << 70001 << qint64(70000) << false;
    QTest::newRow("zero limit") << 1 << qint64(0) << false;
}

void TestSaveFile::readFileChecksSize()
{
    QFETCH(int, fileSize);
    QFETCH(qint64, maxSize);
    QFETCH(bool, ok);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    QByteArray content(fileSize, '\0');
    for (int i = 0; i < fileSize; ++i)
        content[i] = char(i * 7);
    QString error;
    QVERIFY2(saveToFile(path, content, &error), qPrintable(error));

    QByteArray read("stale");
    QCOMPARE(readFile(path, maxSize, &read, &error), ok);
    if (ok) {
        QCOMPARE(read, content);
    } else {
        QVERIFY(read.isEmpty());
        QVERIFY2(error.contains(path), qPrintable(error));
    }
}

void TestSaveFile::readMissingFileNamesPath()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("absent.ud"));
    QByteArray read("stale");
    QString error;
    QVERIFY(!readFile(path, 100, &read, &error));
    QVERIFY(read.isEmpty());
    QVERIFY2(error.contains(path), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
