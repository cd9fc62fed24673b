#include "access/filesizelimit.h"
#include "capture/droppedfile.h"
#include "platform/qtplatform.h"
#include "store/datafolder.h"
#include "store/savefile.h"
#include "support/testcollection.h"
#include "transfer/backupfile.h"
#include "transfer/backuppieces.h"
#include "transfer/packedform.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

// The rules for files and folders dropped on the sidebar, without a window.
class TestDroppedFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void proposal_data();
    void proposal();
    void localPaths_data();
    void localPaths();
    void openedAsTheSameFile_data();
    void openedAsTheSameFile();
    void kind_data();
    void kind();
    void twoPiecesAreUnpackedOntoTheDesktop();
    void otherPackedFilesWriteNothing_data();
    void otherPackedFilesWriteNothing();
    void fourPieceBackupWritesNothing();
    void failedWriteReplacesNeitherFile();
    void theDataFolderInUseIsNeverWritten();

private:
    QString make(const QString &relative, const QByteArray &content = "x");
    QString makeFolder(const QString &relative);
    QString packedFile(const QString &name, const QList<QByteArray> &pieces);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_desktop;
};

namespace {

QByteArray bytesOf(const QString &path)
{
    QByteArray bytes;
    readFile(path, qint64(1) << 30, &bytes, nullptr);
    return bytes;
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

void TestDroppedFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_desktop = makeFolder(QStringLiteral("Desktop"));
}

QString TestDroppedFile::make(const QString &relative, const QByteArray &content)
{
    QString path = m_dir->filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

QString TestDroppedFile::makeFolder(const QString &relative)
{
    QString path = m_dir->filePath(relative);
    QDir().mkpath(path);
    return path;
}

QString TestDroppedFile::packedFile(const QString &name, const QList<QByteArray> &pieces)
{
    QByteArray packed;
    QString error;
    if (!PackedForm::pack(BackupPieces::join(pieces), &packed, &error))
        qWarning("%s", qPrintable(error));
    return make(name, packed);
}

void TestDroppedFile::proposal_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("remark");
    QTest::newRow("shortcut file") << "news.url" << false << "news"
                                   << "url";
    QTest::newRow("two dots: the last one splits") << "a.b.txt" << false << "a.b"
                                                   << "txt";
    QTest::newRow("no dot") << "README" << false << "README"
                            << "";
    QTest::newRow("upper-case U is an extension, not a backup") << "old.U" << false << "old"
                                                                << "U";
    QTest::newRow("spaces and Chinese characters") << "我的 文档/年度 报告.2026.pdf" << false << "年度 报告.2026"
                                                   << "pdf";
    QTest::newRow("folder") << "工具" << true << "工具" << DroppedFile::FolderRemark;
    QTest::newRow("folder with a dot in its name") << "v1.2 源码" << true << "v1.2 源码" << DroppedFile::FolderRemark;
    QTest::newRow("a file that is gone is still a file") << "gone/missing.doc" << false << "missing"
                                                         << "doc";
}

void TestDroppedFile::proposal()
{
    QFETCH(QString, relative);
    QFETCH(bool, folder);
    QFETCH(QString, title);
    QFETCH(QString, remark);
    const QString path = folder                                        ? makeFolder(relative)
                         : relative.startsWith(QLatin1String("gone/")) ? m_dir->filePath(relative)
                                                                       : make(relative);
    if (folder) {
        // Whatever its other attributes: a read-only folder is still a folder.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
    }
    const DroppedFile::Proposal p = DroppedFile::proposalFor(path);
    QCOMPARE(p.title, title);
    QCOMPARE(p.address, path);
    QCOMPARE(p.remark, remark);
    // A folder's URL ends with a separator; the folder is named all the same.
    if (folder) {
        const DroppedFile::Proposal fromUrl = DroppedFile::proposalFor(path + QLatin1Char('/'));
        QCOMPARE(fromUrl.title, title);
        QCOMPARE(fromUrl.address, path);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
}

void TestDroppedFile::localPaths_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("percent-encoded spaces and Chinese characters")
        << QList<QUrl>{QUrl(QStringLiteral("file:///home/u/%E6%88%91%E7%9A%84%20%E6%96%87%E6%A1%A3/a%20b.txt"))}
        << QStringList{QStringLiteral("/home/u/我的 文档/a b.txt")};
    QTest::newRow("a folder's trailing separator")
        << QList<QUrl>{QUrl(QStringLiteral("file:///home/u/%E5%B7%A5%E5%85%B7/"))}
        << QStringList{QStringLiteral("/home/u/工具")};
    QTest::newRow("web links are not files")
        << QList<QUrl>{QUrl(QStringLiteral("https://example.com/a.html")), QUrl(QStringLiteral("file:///tmp/a.html")),
                       QUrl(QStringLiteral("ftp://example.com/b"))}
        << QStringList{QStringLiteral("/tmp/a.html")};
    QTest::newRow("several files keep their order")
        << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/b/second")),
                       QUrl::fromLocalFile(QStringLiteral("/a/first"))}
        << QStringList{QStringLiteral("/b/second"), QStringLiteral("/a/first")};
    QTest::newRow("no local file") << QList<QUrl>{QUrl(QStringLiteral("http://example.com/"))} << QStringList();
}

void TestDroppedFile::localPaths()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QStringList, paths);
    QMimeData data;
    data.setUrls(urls);
    QCOMPARE(DroppedFile::localPaths(data), paths);
}

// The address of a proposal reaches the desktop's opener as a file: URL of exactly that path.
void TestDroppedFile::openedAsTheSameFile_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("spaces and Chinese characters") << "我的 文档/年度 报告.pdf";
    QTest::newRow("URL characters in the name") << "50% #1?.txt";
    QTest::newRow("a name ending in a space") << "notes ";
    QTest::newRow("folder") << "工具/";
}

void TestDroppedFile::openedAsTheSameFile()
{
    QFETCH(QString, relative);
    const QString path = relative.endsWith(QLatin1Char('/')) ? makeFolder(relative) : make(relative);
    const QString address = DroppedFile::proposalFor(path).address;
    const QUrl url = QtPlatform::urlOf(address);
    QCOMPARE(url.scheme(), QStringLiteral("file"));
    QCOMPARE(QFileInfo(url.toLocalFile()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    QCOMPARE(url.toLocalFile(), address);
}

void TestDroppedFile::kind_data()
{
    const QByteArray doctype = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n</DL>\n";
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null: a folder
    QTest::addColumn<DroppedFile::Kind>("kind");
    QTest::newRow("bak.u") << "bak.u" << QByteArray("anything") << DroppedFile::Kind::Packed;
    QTest::newRow("a .u name that is not even packed") << "notes.u" << QByteArray("text") << DroppedFile::Kind::Packed;
    QTest::newRow(".U is case-sensitive") << "BAK.U" << QByteArray("anything") << DroppedFile::Kind::Proposal;
    QTest::newRow("bookmark export") << "bookmarks.html" << doctype << DroppedFile::Kind::BookmarkFile;
    QTest::newRow("BOM, white space, lower case, .HTM")
        << "Favorites.HTM" << QByteArray("\xEF\xBB\xBF \r\n\t<!doctype netscape-bookmark-file-1>\n")
        << DroppedFile::Kind::BookmarkFile;
    QTest::newRow("an ordinary page") << "page.html" << QByteArray("<!DOCTYPE html><title>x</title>")
                                      << DroppedFile::Kind::Proposal;
    QTest::newRow("the doctype in a text file") << "bookmarks.txt" << doctype << DroppedFile::Kind::Proposal;
    QTest::newRow("a folder named like an export") << "export.html" << QByteArray() << DroppedFile::Kind::Proposal;
}

void TestDroppedFile::kind()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(DroppedFile::Kind, kind);
    const QString path = content.isNull() ? makeFolder(name) : make(name, content);
    QCOMPARE(DroppedFile::kindOf(path), kind);
}

void TestDroppedFile::twoPiecesAreUnpackedOntoTheDesktop()
{
    // A real collection database as the second piece, and older files of the same names in the way.
    TestCollection collection;
    QVERIFY2(collection.isValid(), qPrintable(collection.errorString()));
    collection.addBookmark(1, "Kept", "http://kept.example/");
    collection.close();
    const QByteArray database = bytesOf(collection.folder().collectionPath());
    const QByteArray memo = "memo of the collection";
    QCOMPARE(BackupPieces::split(BackupPieces::join({memo, database})).size(), 2);
    const DataFolder desktop(m_desktop);
    make(QStringLiteral("Desktop/38589f3a5b1e8e2eca835f956b204e0e.ud"), "an older database");
    make(QStringLiteral("Desktop/38589f3a5b1e8e2eca835f956b204e0e.edt"), "an older memo");
    const QString dropped = packedFile(QStringLiteral("我的 备份.u"), {memo, database});

    QString error;
    QCOMPARE(DroppedFile::unpackToDesktop(dropped, m_desktop, collection.folder().dir(), &error),
             DroppedFile::Unpacked::Written);
    QCOMPARE(bytesOf(desktop.companionPath()), memo);
    QCOMPARE(bytesOf(desktop.collectionPath()), database);
    // No temporary file is left beside them.
    QCOMPARE(entries(m_desktop).size(), 2);
    RecordDatabase db;
    QVERIFY2(db.open(desktop.collectionPath(), {}), qPrintable(db.errorString()));
    QCOMPARE(db.count(), 3);
}

void TestDroppedFile::otherPackedFilesWriteNothing_data()
{
    QTest::addColumn<QByteArray>("content"); // null: packed from the pieces
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::newRow("one piece") << QByteArray() << QList<QByteArray>{"only"};
    QTest::newRow("three pieces") << QByteArray() << QList<QByteArray>{"a", "b", "c"};
    QTest::newRow("an empty piece between two counts") << QByteArray() << QList<QByteArray>{"a", "", "b"};
    QTest::newRow("empty file") << QByteArray("") << QList<QByteArray>{};
    QTest::newRow("not packed") << QByteArray("a\x01\x01\x07\x01"
                                              "b")
                                << QList<QByteArray>{};
    QTest::newRow("damaged stream") << QByteArray("\x0D\x0F\x3E\x03\x10\x00\x00\x00garbage-garbage", 23)
                                    << QList<QByteArray>{};
}

void TestDroppedFile::otherPackedFilesWriteNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<QByteArray>, pieces);
    const QString dropped =
        content.isNull() ? packedFile(QStringLiteral("x.u"), pieces) : make(QStringLiteral("x.u"), content);
    QString error;
    QCOMPARE(DroppedFile::unpackToDesktop(dropped, m_desktop, QString(), &error), DroppedFile::Unpacked::NotTwoPieces);
    QVERIFY(entries(m_desktop).isEmpty());
}

void TestDroppedFile::fourPieceBackupWritesNothing()
{
    TestCollection collection;
    QVERIFY2(collection.isValid(), qPrintable(collection.errorString()));
    collection.close();
    const QString backup = m_dir->filePath(QStringLiteral("bak.u"));
    QString error;
    QVERIFY2(BackupFile::backUp(collection.folder(), {}, backup, &error), qPrintable(error));
    QCOMPARE(DroppedFile::unpackToDesktop(backup, m_desktop, QString(), &error), DroppedFile::Unpacked::NotTwoPieces);
    QVERIFY(entries(m_desktop).isEmpty());
}

void TestDroppedFile::failedWriteReplacesNeitherFile()
{
    const DataFolder desktop(m_desktop);
    make(QStringLiteral("Desktop/38589f3a5b1e8e2eca835f956b204e0e.edt"), "old memo");
    make(QStringLiteral("Desktop/38589f3a5b1e8e2eca835f956b204e0e.ud"), "old database");
    // The memo fits under the limit, the database does not: a disk that fills up half-way.
    const QString dropped = packedFile(QStringLiteral("two.u"), {"new memo", QByteArray(qsizetype(256) * 1024, 'd')});
    QString error;
    DroppedFile::Unpacked result;
    {
        FileSizeLimit limit(rlim_t(64) * 1024);
        QVERIFY(limit.isActive());
        result = DroppedFile::unpackToDesktop(dropped, m_desktop, QString(), &error);
    }
    QCOMPARE(result, DroppedFile::Unpacked::Failed);
    QVERIFY2(error.contains(desktop.collectionPath()), qPrintable(error));
    QCOMPARE(bytesOf(desktop.companionPath()), QByteArray("old memo"));
    QCOMPARE(bytesOf(desktop.collectionPath()), QByteArray("old database"));
    QCOMPARE(entries(m_desktop).size(), 2);
}

void TestDroppedFile::theDataFolderInUseIsNeverWritten()
{
    TestCollection collection;
    QVERIFY2(collection.isValid(), qPrintable(collection.errorString()));
    collection.close();
    const DataFolder data = collection.folder();
    const QByteArray database = bytesOf(data.collectionPath());
    const QString dropped = packedFile(QStringLiteral("two.u"), {"memo", "not a database"});
    QString error;
    // The desktop named by another spelling of the same folder.
    const QString sameFolder = data.dir() + QStringLiteral("/../data/");
    QCOMPARE(DroppedFile::unpackToDesktop(dropped, sameFolder, data.dir(), &error), DroppedFile::Unpacked::Failed);
    QVERIFY(!error.isEmpty());
    QCOMPARE(bytesOf(data.collectionPath()), database);
}

QTEST_GUILESS_MAIN(TestDroppedFile)
#include "tst_droppedfile.moc"
