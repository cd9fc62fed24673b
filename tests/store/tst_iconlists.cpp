#include "artwork/artwork.h"
#include "store/iconlists.h"
#include "store/savefile.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

QImage solid(int size, QColor colour)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QByteArray solidPng(int size, QColor colour)
{
    return artwork::png(solid(size, colour));
}

QColor centreColour(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isWhite(const QImage &image)
{
    return image == artwork::whiteSquare(image.width());
}

// A data folder with both list files holding the fresh pair plus `pictures` bookmark pictures.
struct Folder
{
    QTemporaryDir dir;
    QString small() const { return dir.filePath(QStringLiteral("small.ud")); }
    QString large() const { return dir.filePath(QStringLiteral("large.ud")); }

    bool write(int pictures, QString *error)
    {
        IconLists lists;
        lists.freshPair();
        for (int i = 0; i < pictures; ++i)
            lists.setBookmarkPicture(0, solidPng(44, QColor(10 * i, 0, 0)), solidPng(26, QColor(10 * i, 0, 0)));
        return saveToFile(large(), lists.largeList().writeWithHeader(), error) &&
               saveToFile(small(), lists.smallList().writeWithHeader(), error);
    }
};

} // namespace

class TestIconLists : public QObject
{
    Q_OBJECT

private slots:
    void freshPairHoldsTheTwoFrames();
    void setBookmarkPictureChoosesTheIndex_data();
    void setBookmarkPictureChoosesTheIndex();
    void setBookmarkPictureRefusesBadPictures();
    void shorterSmallListTakesTheLargePictures();
    void blankSlotWhitensBothLists_data();
    void blankSlotWhitensBothLists();
    void saveLoadRoundTrip();
    void badFilesGiveAbsentLists_data();
    void badFilesGiveAbsentLists();
    void failedSaveKeepsOldFilesAndReports_data();
    void failedSaveKeepsOldFilesAndReports();
#ifdef Q_OS_UNIX
    void fullDiskKeepsOldFiles();
#endif
    void overlappingSavesEndWithNewest();
    void extractPicture_data();
    void extractPicture();
    void exportWritesBothLists();
};

void TestIconLists::freshPairHoldsTheTwoFrames()
{
    IconLists lists;
    lists.freshPair();
    QCOMPARE(lists.largeList().count(), 2);
    QCOMPARE(lists.smallList().count(), 2);
    QCOMPARE(lists.largeList().image(0), artwork::starFrame(44));
    QCOMPARE(lists.largeList().image(1), artwork::plainFrame(44));
    QCOMPARE(lists.smallList().image(0), artwork::starFrame(26));
    QCOMPARE(lists.smallList().image(1), artwork::plainFrame(26));
    QCOMPARE(lists.setBookmarkPicture(1, solidPng(44, Qt::red), solidPng(26, Qt::red)), 2);
}

void TestIconLists::setBookmarkPictureChoosesTheIndex_data()
{
    QTest::addColumn<int>("j");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("countAfter"); // lists start with 10 slots
    QTest::newRow("category frame j=0") << 0 << 10 << 11;
    QTest::newRow("plain frame j=1") << 1 << 10 << 11;
    QTest::newRow("own slot j=7 is overwritten") << 7 << 7 << 10;
    QTest::newRow("last slot j=9") << 9 << 9 << 10;
    QTest::newRow("j beyond the lists gets a new slot") << 25 << 10 << 11;
    QTest::newRow("negative j gets a new slot") << -3 << 10 << 11;
}

void TestIconLists::setBookmarkPictureChoosesTheIndex()
{
    QFETCH(int, j);
    QFETCH(int, expected);
    QFETCH(int, countAfter);
    IconLists lists;
    lists.freshPair();
    for (int i = 2; i < 10; ++i)
        QCOMPARE(lists.setBookmarkPicture(0, solidPng(44, Qt::gray), solidPng(26, Qt::gray)), i);

    QCOMPARE(lists.setBookmarkPicture(j, solidPng(44, Qt::red), solidPng(26, Qt::blue)), expected);
    QCOMPARE(lists.largeList().count(), countAfter);
    QCOMPARE(lists.smallList().count(), countAfter);
    QCOMPARE(centreColour(lists.largeList().image(expected)), QColor(Qt::red));
    QCOMPARE(centreColour(lists.smallList().image(expected)), QColor(Qt::blue));
    // The frames and the other pictures are untouched.
    QCOMPARE(lists.largeList().image(0), artwork::starFrame(44));
    QCOMPARE(lists.smallList().image(1), artwork::plainFrame(26));
    for (int i = 2; i < 10; ++i) {
        if (i != expected)
            QCOMPARE(centreColour(lists.largeList().image(i)), QColor(Qt::gray));
    }
}

void TestIconLists::setBookmarkPictureRefusesBadPictures()
{
    IconLists lists;
    QCOMPARE(lists.setBookmarkPicture(0, solidPng(44, Qt::red), solidPng(26, Qt::red)), -1); // no lists yet
    lists.freshPair();
    QCOMPARE(lists.setBookmarkPicture(0, QByteArray("junk"), solidPng(26, Qt::red)), -1);
    QCOMPARE(lists.setBookmarkPicture(0, solidPng(44, Qt::red), QByteArray()), -1);
    QCOMPARE(lists.setBookmarkPicture(1, solidPng(44, Qt::red), solidPng(26, Qt::red)), 2);
    QCOMPARE(lists.setBookmarkPicture(2, solidPng(44, Qt::green), QByteArray("junk")), -1);
    QCOMPARE(lists.largeList().count(), 3);
    QCOMPARE(lists.smallList().count(), 3);
    QCOMPARE(centreColour(lists.largeList().image(2)), QColor(Qt::red));
}

// What a crash between the large and the small file of a save leaves: the small list gets the large
// list's extra pictures, scaled down, so both lists are equally long again.
void TestIconLists::shorterSmallListTakesTheLargePictures()
{
    Folder folder;
    QString error;
    QVERIFY2(folder.write(0, &error), qPrintable(error)); // the two frames
    IconLists saved;
    QVERIFY2(saved.load(folder.small(), folder.large()), qPrintable(saved.errorString()));
    QCOMPARE(saved.setBookmarkPicture(0, solidPng(44, Qt::red), solidPng(26, Qt::red)), 2);
    QCOMPARE(saved.setBookmarkPicture(0, solidPng(44, Qt::green), solidPng(26, Qt::green)), 3);
    QVERIFY2(saveToFile(folder.large(), saved.largeList().writeWithHeader(), &error), qPrintable(error));

    IconLists lists;
    QVERIFY2(lists.load(folder.small(), folder.large()), qPrintable(lists.errorString()));
    QCOMPARE(lists.smallList().count(), 4);
    QCOMPARE(lists.smallList().imageSize(), QSize(26, 26));
    QCOMPARE(centreColour(lists.smallList().image(2)), QColor(Qt::red));
    QCOMPARE(centreColour(lists.smallList().image(3)), QColor(Qt::green));
}

void TestIconLists::blankSlotWhitensBothLists_data()
{
    QTest::addColumn<int>("j");
    QTest::addColumn<bool>("blanked");
    QTest::newRow("bookmark slot 5") << 5 << true;
    QTest::newRow("first bookmark slot") << 2 << true;
    QTest::newRow("category frame") << 0 << false;
    QTest::newRow("plain frame") << 1 << false;
    QTest::newRow("beyond the lists") << 6 << false;
}

void TestIconLists::blankSlotWhitensBothLists()
{
    QFETCH(int, j);
    QFETCH(bool, blanked);
    IconLists lists;
    lists.freshPair();
    for (int i = 2; i < 6; ++i)
        lists.setBookmarkPicture(0, solidPng(44, Qt::red), solidPng(26, Qt::red));
    QCOMPARE(lists.blankSlot(j), blanked);
    QCOMPARE(lists.largeList().count(), 6);
    QCOMPARE(lists.smallList().count(), 6);
    for (int i = 2; i < 6; ++i) {
        QCOMPARE(isWhite(lists.largeList().image(i)), blanked && i == j);
        QCOMPARE(isWhite(lists.smallList().image(i)), blanked && i == j);
    }
    QCOMPARE(lists.largeList().image(0), artwork::starFrame(44));
    QCOMPARE(lists.largeList().image(1), artwork::plainFrame(44));
    // The freed slot is used again by the record that kept its j.
    if (blanked) {
        QCOMPARE(lists.setBookmarkPicture(j, solidPng(44, Qt::green), solidPng(26, Qt::green)), j);
        QCOMPARE(centreColour(lists.smallList().image(j)), QColor(Qt::green));
    }
}

void TestIconLists::saveLoadRoundTrip()
{
    Folder folder;
    IconLists lists;
    lists.setFiles(folder.small(), folder.large());
    lists.freshPair();
    lists.setBookmarkPicture(0, solidPng(44, Qt::red), solidPng(26, Qt::blue));
    QSignalSpy saved(&lists, &IconLists::saved);
    QSignalSpy failed(&lists, &IconLists::saveFailed);
    QVERIFY(lists.save());
    lists.waitForSaves();
    QCOMPARE(failed.count(), 0);
    QCOMPARE(saved.count(), 1);

    const QByteArray largeFile = contentOf(folder.large());
    QVERIFY(largeFile.startsWith(QByteArray("\x4D\x49\x54\x4C\x00\x00\x00\xFF", 8)));
    QVERIFY(contentOf(folder.small()).startsWith(QByteArray("\x4D\x49\x54\x4C\x00\x00\x00\xFF", 8)));
    QCOMPARE(lists.largeListCache(), largeFile);

    IconLists loaded;
    QVERIFY2(loaded.load(folder.small(), folder.large()), qPrintable(loaded.errorString()));
    QCOMPARE(loaded.largeListCache(), largeFile);
    QCOMPARE(loaded.largeList().count(), 3);
    QCOMPARE(loaded.smallList().count(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(loaded.largeList().image(i), lists.largeList().image(i));
        QCOMPARE(loaded.smallList().image(i), lists.smallList().image(i));
    }
    // A save by the loaded pair rewrites the files it read and refreshes the cache.
    QCOMPARE(loaded.setBookmarkPicture(1, solidPng(44, Qt::green), solidPng(26, Qt::green)), 3);
    QVERIFY(loaded.save());
    loaded.waitForSaves();
    QCOMPARE(loaded.largeListCache(), contentOf(folder.large()));
    QVERIFY(loaded.largeListCache() != largeFile);
}

void TestIconLists::badFilesGiveAbsentLists_data()
{
    QTest::addColumn<QByteArray>("largeContent"); // "<missing>" for no file
    const QByteArray smallList = IconList::writeWithHeader({QSize(26, 26), {artwork::png(artwork::whiteSquare(26))}});
    QTest::newRow("missing") << QByteArray("<missing>");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("header only") << QByteArray("MITL\x00\x00\x00\xFF", 8);
    QTest::newRow("text") << QByteArray("this is not an icon list at all");
    QTest::newRow("truncated") << smallList.left(smallList.size() - 1);
    QTest::newRow("small pictures in the large file") << smallList;
}

void TestIconLists::badFilesGiveAbsentLists()
{
    QFETCH(QByteArray, largeContent);
    Folder folder;
    QString error;
    QVERIFY2(folder.write(2, &error), qPrintable(error));
    if (largeContent == "<missing>")
        QVERIFY(QFile::remove(folder.large()));
    else
        QVERIFY2(saveToFile(folder.large(), largeContent, &error), qPrintable(error));
    const QByteArray before = contentOf(folder.large());

    IconLists lists;
    QVERIFY(!lists.load(folder.small(), folder.large()));
    QVERIFY2(lists.errorString().contains(folder.large()), qPrintable(lists.errorString()));
    QVERIFY(!lists.largeList().isValid());
    QCOMPARE(lists.largeList().count(), 0);
    QCOMPARE(lists.smallList().count(), 4); // the good file still loads
    QCOMPARE(lists.largeListCache(), before);
    QCOMPARE(lists.setBookmarkPicture(0, solidPng(44, Qt::red), solidPng(26, Qt::red)), -1);

    // Saving must not replace the damaged file with an empty list.
    QSignalSpy failed(&lists, &IconLists::saveFailed);
    QVERIFY(lists.save());
    lists.waitForSaves();
    QCOMPARE(failed.count(), 0);
    QCOMPARE(QFile::exists(folder.large()), largeContent != "<missing>");
    QCOMPARE(contentOf(folder.large()), before);
}

void TestIconLists::failedSaveKeepsOldFilesAndReports_data()
{
    QTest::addColumn<QString>("largeName");
    QTest::addColumn<QString>("smallName");
    QTest::addColumn<QString>("failingPath");
    QTest::newRow("large file's folder missing")
        << QStringLiteral("gone/large.ud") << QStringLiteral("small.ud") << QStringLiteral("gone/large.ud");
    QTest::newRow("large file is a folder")
        << QStringLiteral("blocked") << QStringLiteral("small.ud") << QStringLiteral("blocked");
    QTest::newRow("small file is a folder")
        << QStringLiteral("large.ud") << QStringLiteral("blocked") << QStringLiteral("blocked");
}

void TestIconLists::failedSaveKeepsOldFilesAndReports()
{
    QFETCH(QString, largeName);
    QFETCH(QString, smallName);
    QFETCH(QString, failingPath);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("blocked/inner")));
    const QString oldSmall = dir.filePath(QStringLiteral("small.ud"));
    QString error;
    QVERIFY2(saveToFile(oldSmall, "old small", &error), qPrintable(error));

    IconLists lists;
    lists.freshPair();
    lists.setFiles(dir.filePath(smallName), dir.filePath(largeName));
    QSignalSpy saved(&lists, &IconLists::saved);
    QSignalSpy failed(&lists, &IconLists::saveFailed);
    QVERIFY(lists.save());
    lists.waitForSaves();
    QCOMPARE(saved.count(), 0);
    QCOMPARE(failed.count(), 1);
    const QString message = failed.at(0).at(0).toString();
    QVERIFY2(message.contains(dir.filePath(failingPath)), qPrintable(message));
    if (smallName != QStringLiteral("blocked")) {
        // The large file failed first: the small one is not written either, so the pair stays in step.
        QCOMPARE(contentOf(oldSmall), QByteArray("old small"));
        QVERIFY(lists.largeListCache().isEmpty());
    } else {
        QCOMPARE(lists.largeListCache(), contentOf(dir.filePath(largeName)));
    }
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("blocked/inner"))).isDir());
}

#ifdef Q_OS_UNIX
// With a file-size limit the writes fail half-way, as on a full disk; the old files must survive whole.
void TestIconLists::fullDiskKeepsOldFiles()
{
    Folder folder;
    QString error;
    QVERIFY2(folder.write(1, &error), qPrintable(error));
    const QByteArray oldLarge = contentOf(folder.large());
    const QByteArray oldSmall = contentOf(folder.small());

    IconLists lists;
    QVERIFY2(lists.load(folder.small(), folder.large()), qPrintable(lists.errorString()));
    for (int i = 0; i < 20; ++i)
        lists.setBookmarkPicture(0, solidPng(44, QColor(i, 2 * i, 3 * i)), solidPng(26, Qt::red));
    QVERIFY(lists.largeList().writeWithHeader().size() > oldLarge.size() + 1000);

    rlimit previous{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    limited.rlim_cur = rlim_t(oldLarge.size() + 100);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    QSignalSpy failed(&lists, &IconLists::saveFailed);
    QVERIFY(lists.save());
    lists.waitForSaves();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    QCOMPARE(failed.count(), 1);
    QVERIFY2(failed.at(0).at(0).toString().contains(folder.large()), qPrintable(failed.at(0).at(0).toString()));
    QCOMPARE(contentOf(folder.large()), oldLarge);
    QCOMPARE(contentOf(folder.small()), oldSmall);
    QCOMPARE(lists.largeListCache(), oldLarge);
    QCOMPARE(QDir(folder.dir.path()).entryList(QDir::Files).size(), 2); // no leftovers
}
#endif

void TestIconLists::overlappingSavesEndWithNewest()
{
    Folder folder;
    IconLists lists;
    lists.setFiles(folder.small(), folder.large());
    lists.freshPair();
    QSignalSpy failed(&lists, &IconLists::saveFailed);
    QSignalSpy saved(&lists, &IconLists::saved);
    // Each step changes both lists and saves at once, while earlier saves may still be writing.
    for (int i = 0; i < 40; ++i) {
        const QColor colour(i * 6, 255 - i * 6, 128);
        lists.setBookmarkPicture(i % 3 == 0 ? 0 : lists.largeList().count() - 1, solidPng(44, colour),
                                 solidPng(26, colour));
        QVERIFY(lists.save());
    }
    lists.waitForSaves();
    QCOMPARE(failed.count(), 0);
    QVERIFY(saved.count() >= 1);
    QVERIFY(saved.count() <= 40);
    QCOMPARE(contentOf(folder.large()), lists.largeList().writeWithHeader());
    QCOMPARE(contentOf(folder.small()), lists.smallList().writeWithHeader());
    QCOMPARE(lists.largeListCache(), contentOf(folder.large()));
}

void TestIconLists::extractPicture_data()
{
    QTest::addColumn<QByteArray>("cache");
    QTest::addColumn<int>("index");
    QTest::addColumn<QImage>("expected"); // null: no picture

    IconLists lists;
    lists.freshPair();
    QImage pattern(44, 44, QImage::Format_RGB32);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x)
            pattern.setPixel(x, y, qRgb(x * 5, y * 5, 77));
    lists.setBookmarkPicture(0, artwork::png(pattern), solidPng(26, Qt::red));
    const QByteArray cache = lists.largeList().writeWithHeader();

    QImage starOverWhite = artwork::starFrame(44).convertToFormat(QImage::Format_RGB32);
    starOverWhite.fill(Qt::white);
    {
        QPainter painter(&starOverWhite);
        painter.drawImage(0, 0, artwork::starFrame(44));
    }
    QTest::newRow("bookmark picture") << cache << 2 << pattern;
    QTest::newRow("star frame over white") << cache << 0 << starOverWhite;
    QTest::newRow("index = count") << cache << 3 << QImage();
    QTest::newRow("negative index") << cache << -1 << QImage();
    QTest::newRow("empty cache") << QByteArray() << 0 << QImage();
    QTest::newRow("header only") << cache.left(8) << 0 << QImage();
    QTest::newRow("not beginning with MITL") << QByteArray(cache).replace(0, 4, "MITX") << 2 << QImage();
    QTest::newRow("truncated cache") << cache.left(cache.size() - 10) << 0 << QImage();
}

void TestIconLists::extractPicture()
{
    QFETCH(QByteArray, cache);
    QFETCH(int, index);
    QFETCH(QImage, expected);
    const QByteArray bytes = IconLists::extractPicture(cache, index);
    if (expected.isNull()) {
        QVERIFY(bytes.isEmpty());
        return;
    }
    QVERIFY(bytes.startsWith("\x89PNG"));
    const QImage image = QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image, expected.convertToFormat(QImage::Format_RGB32));
}

void TestIconLists::exportWritesBothLists()
{
    Folder folder;
    IconLists lists;
    lists.setFiles(folder.small(), folder.large());
    lists.freshPair();
    lists.setBookmarkPicture(0, solidPng(44, Qt::red), solidPng(26, Qt::green));
    lists.setBookmarkPicture(0, solidPng(44, Qt::blue), solidPng(26, Qt::green));
    lists.save();
    lists.waitForSaves();
    // Added after the last save, so LargeListCache does not hold it: exported as a white square.
    lists.setBookmarkPicture(0, solidPng(44, Qt::black), solidPng(26, Qt::black));

    QString error;
    QVERIFY2(lists.exportEil(folder.dir.path(), &error), qPrintable(error));
    IconList large;
    QVERIFY(large.readWithHeader(contentOf(folder.dir.filePath(QStringLiteral("333.eil")))));
    IconList small;
    QVERIFY(small.readWithHeader(contentOf(folder.dir.filePath(QStringLiteral("336.eil")))));
    QVERIFY(contentOf(folder.dir.filePath(QStringLiteral("336.eil"))).startsWith(QByteArray("MITL\0\0\0\xFF", 8)));
    QCOMPARE(large.imageSize(), QSize(44, 44));
    QCOMPARE(small.imageSize(), QSize(26, 26));
    QCOMPARE(large.count(), 5);
    QCOMPARE(small.count(), 5);
    QCOMPARE(large.image(0), artwork::starFrame(44));
    QCOMPARE(small.image(1), artwork::plainFrame(26));
    QCOMPARE(centreColour(large.image(2)), QColor(Qt::red));
    QCOMPARE(centreColour(large.image(3)), QColor(Qt::blue));
    // The small export is made from the large pictures, not from the small list.
    QCOMPARE(centreColour(small.image(2)), QColor(Qt::red));
    QCOMPARE(centreColour(small.image(3)), QColor(Qt::blue));
    QVERIFY(isWhite(large.image(4)));
    QVERIFY(isWhite(small.image(4)));
}

QTEST_GUILESS_MAIN(TestIconLists)
#include "tst_iconlists.moc"
