#include "artwork/artwork.h"
#include "store/iconlist.h"

#include <QBuffer>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

namespace {

QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    return writer.write(image) ? bytes : QByteArray();
}

// A 1 x 1 GIF whose only pixel is red (Qt can read GIF but not write it).
QByteArray redGif()
{
    return QByteArray("GIF87a\x01\x00\x01\x00\x80\x00\x00"
                      "\xff\x00\x00\xff\xff\xff"
                      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                      "\x02\x02\x44\x01\x00;",
                      35);
}

// An icon file whose frames are PNG images of the given sizes and colours, in this order.
QByteArray iconFile(const QList<QPair<int, QColor>> &frames)
{
    QList<QByteArray> pngs;
    for (const auto &[side, colour] : frames)
        pngs << encode(solid(QSize(side, side), colour), "png");
    QByteArray out;
    const auto u16 = [&out](quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    const auto u32 = [&](quint32 v) {
        u16(quint16(v & 0xffff));
        u16(quint16(v >> 16));
    };
    u16(0), u16(1), u16(quint16(frames.size()));
    quint32 offset = 6 + 16 * quint32(frames.size());
    for (int i = 0; i < frames.size(); ++i) {
        const int side = frames[i].first;
        out.append(char(side >= 256 ? 0 : side)).append(char(side >= 256 ? 0 : side));
        out.append('\0').append('\0');
        u16(1), u16(32), u32(quint32(pngs[i].size())), u32(offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray &png : std::as_const(pngs))
        out.append(png);
    return out;
}

QColor centreColour(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// A list of `count` slots of distinct solid colours.
IconList colouredList(int size, int count)
{
    IconList list;
    list.create(size);
    for (int i = 0; i < count; ++i)
        list.addImage(solid(QSize(size, size), QColor(i * 20 % 256, 100, 255 - i * 20 % 256)));
    return list;
}

void putU32(QByteArray &bytes, int offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

} // namespace

class TestIconList : public QObject
{
    Q_OBJECT

private slots:
    void absentListRefusesPictures();
    void addPictureDecodesFormats_data();
    void addPictureDecodesFormats();
    void iconKeepsLargestFrame();
    void undecodableBytesAreRefused_data();
    void undecodableBytesAreRefused();
    void replaceOverwritesOneSlot();
    void writeReadRoundTripKeepsPixels();
    void headerIsNotExamined();
    void damagedBodyMakesNoList_data();
    void damagedBodyMakesNoList();
    void everyTruncationIsRejected();
    void everyByteFlipIsHandled();
    void cacheEvictsButNeverMixesSlots();
};

void TestIconList::absentListRefusesPictures()
{
    IconList list;
    QVERIFY(!list.isValid());
    QCOMPARE(list.addImage(solid(QSize(44, 44), Qt::red)), -1);
    QCOMPARE(list.addPicture(encode(solid(QSize(44, 44), Qt::red), "png")), -1);
    QVERIFY(!list.replace(0, solid(QSize(44, 44), Qt::red)));
    QVERIFY(list.image(0).isNull());
    QVERIFY(list.writeWithHeader().isEmpty());
    QVERIFY(!list.create(0));
    QVERIFY(!list.create(IconList::MaxImageSide + 1));
}

void TestIconList::addPictureDecodesFormats_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QColor>("expected");
    const QImage green = solid(QSize(44, 44), QColor(0, 200, 0));
    QTest::newRow("PNG, same size") << encode(green, "png") << QColor(0, 200, 0);
    QTest::newRow("BMP, larger") << encode(solid(QSize(64, 64), QColor(0, 0, 255)), "bmp") << QColor(0, 0, 255);
    QTest::newRow("JPEG, smaller") << encode(solid(QSize(16, 16), QColor(255, 255, 255)), "jpeg")
                                   << QColor(255, 255, 255);
    QTest::newRow("GIF, 1 x 1") << redGif() << QColor(255, 0, 0);
    QTest::newRow("ICO, one frame") << iconFile({{32, QColor(255, 255, 0)}}) << QColor(255, 255, 0);
}

void TestIconList::addPictureDecodesFormats()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QColor, expected);
    QVERIFY(!bytes.isEmpty());
    IconList list;
    QVERIFY(list.create(44));
    QCOMPARE(list.addPicture(bytes), 0);
    QCOMPARE(list.addPicture(bytes), 1);
    const QImage image = list.image(1);
    QCOMPARE(image.size(), QSize(44, 44));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(centreColour(image), expected);
    QCOMPARE(image.pixelColor(0, 0), expected);
    // The stored form is PNG, whatever came in.
    QVERIFY(list.encoded(1).startsWith("\x89PNG"));
}

void TestIconList::iconKeepsLargestFrame()
{
    IconList list;
    list.create(26);
    const QByteArray ico = iconFile({{16, Qt::blue}, {48, Qt::green}, {32, Qt::red}});
    QCOMPARE(list.addPicture(ico), 0);
    QCOMPARE(centreColour(list.image(0)), QColor(Qt::green));
}

void TestIconList::undecodableBytesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray png = encode(solid(QSize(44, 44), Qt::red), "png");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("<html>not found</html>");
    QTest::newRow("cut PNG") << png.left(30);
    QTest::newRow("PNG signature only") << png.left(8);
    QTest::newRow("XPM is not a picture format we take") << QByteArray("/* XPM */\nstatic char *x[] = {\"1 1 1 1\", "
                                                                       "\"a c #ff0000\", \"a\"};\n");
}

void TestIconList::undecodableBytesAreRefused()
{
    QFETCH(QByteArray, bytes);
    IconList list = colouredList(44, 3);
    QCOMPARE(list.addPicture(bytes), -1);
    QVERIFY(!list.replace(1, bytes));
    QCOMPARE(list.count(), 3);
    QCOMPARE(centreColour(list.image(1)), QColor(20, 100, 235));
}

void TestIconList::replaceOverwritesOneSlot()
{
    IconList list = colouredList(44, 4);
    const QByteArray before0 = list.encoded(0);
    const QByteArray before3 = list.encoded(3);
    QVERIFY(list.replace(2, encode(solid(QSize(10, 10), Qt::black), "bmp")));
    QCOMPARE(list.count(), 4);
    QCOMPARE(centreColour(list.image(2)), QColor(Qt::black));
    QCOMPARE(list.encoded(0), before0);
    QCOMPARE(list.encoded(3), before3);
    QVERIFY(!list.replace(4, solid(QSize(44, 44), Qt::black)));
    QVERIFY(!list.replace(-1, solid(QSize(44, 44), Qt::black)));
    QCOMPARE(list.count(), 4);
}

void TestIconList::writeReadRoundTripKeepsPixels()
{
    IconList list;
    list.create(44);
    list.addImage(artwork::starFrame(44)); // has transparent corners
    list.addImage(artwork::plainFrame(44));
    QImage noisy(44, 44, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x)
            noisy.setPixel(x, y, random.generate());
    list.addImage(noisy);

    const QByteArray bytes = list.writeWithHeader();
    QVERIFY(bytes.startsWith(QByteArray("MITL\x00\x00\x00\xFF", 8)));
    IconList loaded;
    QVERIFY(loaded.readWithHeader(bytes));
    QCOMPARE(loaded.count(), 3);
    QCOMPARE(loaded.imageSize(), QSize(44, 44));
    QCOMPARE(loaded.image(0), artwork::starFrame(44));
    QCOMPARE(loaded.image(1), artwork::plainFrame(44));
    QCOMPARE(loaded.image(2), noisy);
    QCOMPARE(loaded.writeWithHeader(), bytes);
}

void TestIconList::headerIsNotExamined()
{
    QByteArray bytes = colouredList(26, 2).writeWithHeader();
    bytes.replace(0, 8, "garbage!");
    IconList list;
    QVERIFY(list.readWithHeader(bytes));
    QCOMPARE(list.count(), 2);
}

void TestIconList::damagedBodyMakesNoList_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = colouredList(44, 3).writeWithHeader();
    const int firstLength = 8 + 20;
    const auto patched = [&good](int offset, quint32 value) {
        QByteArray bytes = good;
        putU32(bytes, offset, value);
        return bytes;
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("shorter than the header") << good.left(7);
    QTest::newRow("header only") << good.left(8);
    QTest::newRow("no images, body cut") << good.left(8 + 19);
    QTest::newRow("wrong body magic") << QByteArray(good).replace(8, 4, "XICL");
    QTest::newRow("unknown version") << patched(12, 2);
    QTest::newRow("zero width") << patched(16, 0);
    QTest::newRow("huge width") << patched(16, 100000);
    QTest::newRow("width differs from the pictures") << patched(16, 45);
    QTest::newRow("count too large") << patched(24, 4);
    QTest::newRow("count 0xFFFFFFFF") << patched(24, 0xFFFFFFFFu);
    QTest::newRow("count too small (trailing bytes)") << patched(24, 2);
    QTest::newRow("length past the end") << patched(firstLength, 0x7FFFFFFFu);
    QTest::newRow("length 0xFFFFFFFF") << patched(firstLength, 0xFFFFFFFFu);
    QTest::newRow("length zero") << patched(firstLength, 0);
    QTest::newRow("one trailing byte") << good + 'x';
    QTest::newRow("slot is not a PNG") << QByteArray(good).replace(firstLength + 4, 4, "GIF8");
    QTest::newRow("slot is a PNG of another size")
        << IconList::writeWithHeader({QSize(44, 44), {artwork::png(artwork::whiteSquare(26))}});
    QByteArray noise(4096, '\0');
    QRandomGenerator random(11);
    for (char &c : noise)
        c = char(random.bounded(256));
    QTest::newRow("random bytes") << noise;
    QTest::newRow("random bytes after a valid body start") << good.left(28) + noise;
}

void TestIconList::damagedBodyMakesNoList()
{
    QFETCH(QByteArray, bytes);
    IconList list = colouredList(44, 5);
    QVERIFY(!list.readWithHeader(bytes));
    QVERIFY(!list.isValid());
    QCOMPARE(list.count(), 0);
    QVERIFY(list.image(0).isNull());
    QCOMPARE(list.addImage(solid(QSize(44, 44), Qt::red)), -1);
    IconListSnapshot parsed;
    QVERIFY(!IconList::parse(bytes, &parsed));
    QCOMPARE(parsed.pngs.size(), 0);
}

void TestIconList::everyTruncationIsRejected()
{
    const QByteArray good = colouredList(26, 3).writeWithHeader();
    for (int cut = 0; cut < good.size(); ++cut) {
        IconList list;
        if (list.readWithHeader(good.left(cut)))
            QFAIL(qPrintable(QStringLiteral("a list cut to %1 of %2 bytes was accepted").arg(cut).arg(good.size())));
    }
}

// Any single changed byte either still parses into pictures of the declared size, or is rejected;
// the first 8 bytes never matter. Decoding a slot whose PNG data was hit must not crash.
void TestIconList::everyByteFlipIsHandled()
{
    const QByteArray good = colouredList(26, 2).writeWithHeader();
    for (int i = 0; i < good.size(); ++i) {
        QByteArray bytes = good;
        bytes[i] = char(bytes[i] ^ 0x5A);
        IconList list;
        const bool ok = list.readWithHeader(bytes);
        if (i < 8)
            QVERIFY(ok);
        if (!ok)
            continue;
        QCOMPARE(list.count(), 2);
        for (int slot = 0; slot < list.count(); ++slot) {
            const QImage image = list.image(slot);
            QVERIFY(image.isNull() || image.size() == QSize(26, 26));
        }
    }
}

void TestIconList::cacheEvictsButNeverMixesSlots()
{
    IconList list;
    list.readWithHeader(colouredList(26, 12).writeWithHeader());
    list.setCacheCapacity(4);
    QRandomGenerator random(3);
    for (int round = 0; round < 200; ++round) {
        const int i = int(random.bounded(12));
        QCOMPARE(centreColour(list.image(i)), QColor(i * 20 % 256, 100, 255 - i * 20 % 256));
        QVERIFY(list.cachedImageCount() <= 4);
    }
    // A replaced slot never shows its old cached picture.
    QVERIFY(list.replace(5, solid(QSize(26, 26), Qt::black)));
    for (int i = 0; i < 12; ++i)
        list.image(i);
    QCOMPARE(centreColour(list.image(5)), QColor(Qt::black));
}

QTEST_GUILESS_MAIN(TestIconList)
#include "tst_iconlist.moc"
