#include "artwork/artwork.h"

#include <QPolygonF>
#include <QTest>
#include <QXmlStreamReader>
#include <QtEndian>

#include <cmath>

namespace {

QRgb at(const QImage &image, int x, int y = 0)
{
    return image.pixel(x, y);
}

qreal distanceToOutline(const QPolygonF &polygon, QPointF p)
{
    qreal best = 1e9;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        const QPointF ab = b - a;
        const qreal t = qBound(0.0, QPointF::dotProduct(p - a, ab) / QPointF::dotProduct(ab, ab), 1.0);
        const QPointF d = p - (a + t * ab);
        best = qMin(best, std::hypot(d.x(), d.y()));
    }
    return best;
}

bool near(int value, int expected, int slack)
{
    return qAbs(value - expected) <= slack;
}

} // namespace

class TestArtwork : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
    void backdropColumns_data();
    void backdropColumns();
    void backdropShadowBands();
    void backdropPngIsFullRgba();
    void framesLookAsDescribed_data();
    void framesLookAsDescribed();
    void pullTabGlowFades();
    void listTilesAreOneRowTall();
    void scalableIconMatchesStarFrame();
};

void TestArtwork::sizes_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QSize>("size");
    QTest::newRow("star 44") << artwork::starFrame(44) << QSize(44, 44);
    QTest::newRow("star 26") << artwork::starFrame(26) << QSize(26, 26);
    QTest::newRow("plain 44") << artwork::plainFrame(44) << QSize(44, 44);
    QTest::newRow("plain 26") << artwork::plainFrame(26) << QSize(26, 26);
    QTest::newRow("white 44") << artwork::whiteSquare(44) << QSize(44, 44);
    QTest::newRow("white 26") << artwork::whiteSquare(26) << QSize(26, 26);
    QTest::newRow("backdrop") << artwork::backdropFace() << QSize(299, 5001);
    QTest::newRow("pull tab") << artwork::pullTabGlow() << QSize(300, 30);
    QTest::newRow("info box") << artwork::captureInfoBox() << QSize(172, 145);
    QTest::newRow("arrow") << artwork::captureArrow() << QSize(32, 32);
}

void TestArtwork::sizes()
{
    QFETCH(QImage, image);
    QFETCH(QSize, size);
    QCOMPARE(image.size(), size);
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    // The PNG form decodes back to the same pixels.
    const QImage decoded = QImage::fromData(artwork::png(image), "PNG").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(decoded, image);
}

void TestArtwork::backdropColumns_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<QRgb>("expected");
    const QRgb line = qRgba(216, 217, 218, 255);
    const QRgb clear = qRgba(0, 0, 0, 0);
    QTest::newRow("left line x=19") << 19 << line;
    QTest::newRow("inside x=20") << 20 << clear;
    QTest::newRow("inside middle") << 150 << clear;
    QTest::newRow("inside x=277") << 277 << clear;
    QTest::newRow("right line x=278") << 278 << line;
    QTest::newRow("gap left x=18") << 18 << clear;
    QTest::newRow("gap right x=279") << 279 << clear;
    QTest::newRow("last column") << 298 << clear;
}

void TestArtwork::backdropColumns()
{
    QFETCH(int, x);
    QFETCH(QRgb, expected);
    const QImage face = artwork::backdropFace();
    for (int y : {0, 1, 2500, 5000})
        QCOMPARE(at(face, x, y), expected);
}

// From each line outwards: 1 clear pixel, 8 white at ~10 %, 1 white at ~54 %, 9 black from ~26 % to ~1 %.
void TestArtwork::backdropShadowBands()
{
    const QImage row = artwork::backdropRow();
    QCOMPARE(row.size(), QSize(299, 1));
    struct Side
    {
        int line;
        int step;
    };
    for (const Side side : {Side{19, -1}, Side{278, +1}}) {
        int x = side.line + 2 * side.step;
        for (int i = 0; i < 8; ++i, x += side.step) {
            QCOMPARE(qRgb(qRed(at(row, x)), qGreen(at(row, x)), qBlue(at(row, x))), qRgb(255, 255, 255));
            QVERIFY2(near(qAlpha(at(row, x)), 26, 3), qPrintable(QString::number(x)));
        }
        QCOMPARE(qRed(at(row, x)), 255);
        QVERIFY(near(qAlpha(at(row, x)), 138, 3));
        x += side.step;
        int previous = 256;
        for (int i = 0; i < 9; ++i, x += side.step) {
            QCOMPARE(qRgb(qRed(at(row, x)), qGreen(at(row, x)), qBlue(at(row, x))), qRgb(0, 0, 0));
            QVERIFY(qAlpha(at(row, x)) < previous);
            previous = qAlpha(at(row, x));
            if (i == 0)
                QVERIFY(near(previous, 66, 3));
        }
        QVERIFY(near(previous, 3, 2));
        QCOMPARE(x - side.step, side.step < 0 ? 0 : 297);
    }
}

void TestArtwork::backdropPngIsFullRgba()
{
    const QByteArray png = artwork::png(artwork::backdropFace());
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    QCOMPARE(qFromBigEndian<quint32>(png.constData() + 16), 299u);
    QCOMPARE(qFromBigEndian<quint32>(png.constData() + 20), 5001u);
    QCOMPARE(int(png.at(24)), 8); // bits per channel
    QCOMPARE(int(png.at(25)), 6); // colour type RGBA
}

void TestArtwork::framesLookAsDescribed_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("44") << 44;
    QTest::newRow("26") << 26;
}

void TestArtwork::framesLookAsDescribed()
{
    QFETCH(int, size);
    const QImage star = artwork::starFrame(size);
    const QImage plain = artwork::plainFrame(size);
    const int last = size - 1;
    // Star frame: transparent outside the rounded corners, opaque whitish inside, a border of light grey.
    for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)})
        QCOMPARE(qAlpha(star.pixel(corner)), 0);
    const QRgb inside = star.pixel(size / 3, size / 3);
    QCOMPARE(qAlpha(inside), 255);
    QVERIFY(qRed(inside) > 240 && qGreen(inside) > 240 && qBlue(inside) > 240);
    const QRgb border = star.pixel(size / 2, 0);
    QVERIFY(qAlpha(border) > 200 && qRed(border) > 150 && qRed(border) < 230);
    // Faint gradient: the bottom of the square is a little darker than the top.
    QVERIFY(qRed(star.pixel(4, 2)) > qRed(star.pixel(4, last - 2)));
    // A sky-blue star in the lower right quarter: blue dominant, clearly not grey.
    const QRgb starPixel = star.pixel(qRound(size * 0.76), qRound(size * 0.77));
    QVERIFY(qBlue(starPixel) > 200 && qRed(starPixel) < 150 && qGreen(starPixel) > qRed(starPixel));
    // Plain frame: the same square without the star, on white.
    QCOMPARE(plain.pixel(0, 0), qRgba(255, 255, 255, 255));
    QCOMPARE(plain.pixel(size / 3, size / 3), inside);
    const QRgb noStar = plain.pixel(qRound(size * 0.76), qRound(size * 0.77));
    QVERIFY(qRed(noStar) == qGreen(noStar) || qAbs(qRed(noStar) - qBlue(noStar)) < 6);
    // White squares are white everywhere.
    const QImage white = artwork::whiteSquare(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            QCOMPARE(white.pixel(x, y), qRgba(255, 255, 255, 255));
}

void TestArtwork::pullTabGlowFades()
{
    const QImage glow = artwork::pullTabGlow();
    const int centre = 150;
    QVERIFY(near(qAlpha(glow.pixel(centre, 0)), 240, 2));
    QCOMPARE(qRgb(qRed(glow.pixel(centre, 5)), qGreen(glow.pixel(centre, 5)), qBlue(glow.pixel(centre, 5))),
             qRgb(255, 255, 255));
    for (int y = 1; y < 30; ++y)
        QVERIFY(qAlpha(glow.pixel(centre, y)) <= qAlpha(glow.pixel(centre, y - 1)));
    QVERIFY(qAlpha(glow.pixel(centre, 10)) < 120);
    for (int x = centre + 1; x < 300; ++x)
        QVERIFY(qAlpha(glow.pixel(x, 0)) <= qAlpha(glow.pixel(x - 1, 0)));
    QCOMPARE(qAlpha(glow.pixel(centre, 29)), 0);
    QVERIFY(qAlpha(glow.pixel(0, 0)) <= 2);
    QVERIFY(qAlpha(glow.pixel(299, 0)) <= 2);
}

void TestArtwork::listTilesAreOneRowTall()
{
    const QList<QPair<QImage, int>> tiles = {{artwork::pathListBackground(), 21},
                                             {artwork::largeListBackground(), 45},
                                             {artwork::smallListBackground(), 27}};
    for (const auto &[tile, rowHeight] : tiles) {
        QCOMPARE(tile.height(), rowHeight);
        QVERIFY(tile.width() >= 277);
        // Opaque, light, with a separator on the row's last line that is darker than its top.
        for (int y = 0; y < tile.height(); ++y)
            QCOMPARE(qAlpha(tile.pixel(10, y)), 255);
        QVERIFY(qRed(tile.pixel(10, 0)) > 245);
        QVERIFY(qRed(tile.pixel(10, rowHeight - 1)) < qRed(tile.pixel(10, rowHeight - 2)));
    }
}

// The menu's scalable icon is the star frame: a well-formed SVG of the nominal size whose star covers
// exactly the blue pixels of the drawn frame of that size.
void TestArtwork::scalableIconMatchesStarFrame()
{
    const int size = 256;
    QXmlStreamReader xml(artwork::starFrameSvg(size));
    QPolygonF star;
    QString width, rectFill;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"svg")
            width = a.value(QLatin1String("width")).toString();
        else if (xml.name() == u"rect")
            rectFill = a.value(QLatin1String("fill")).toString();
        else if (xml.name() == u"polygon") {
            for (const QString &pair : a.value(QLatin1String("points")).toString().split(QLatin1Char(' '))) {
                const QStringList xy = pair.split(QLatin1Char(','));
                star << QPointF(xy.value(0).toDouble(), xy.value(1).toDouble());
            }
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(width, QStringLiteral("256"));
    QCOMPARE(rectFill, QStringLiteral("url(#face)"));
    QCOMPARE(star.size(), 10);

    const QImage frame = artwork::starFrame(size);
    int blue = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb c = frame.pixel(x, y);
            const bool isBlue = qBlue(c) > 200 && qRed(c) < 120;
            const QPointF centre(x + 0.5, y + 0.5);
            // Edge pixels are blended, so only pixels clearly inside or outside must agree.
            const bool inside = star.containsPoint(centre, Qt::OddEvenFill);
            const bool nearEdge = distanceToOutline(star, centre) < 1.5;
            if (!nearEdge)
                QVERIFY2(isBlue == inside, qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
            blue += isBlue;
        }
    }
    QVERIFY(blue > 1000);
}

QTEST_GUILESS_MAIN(TestArtwork)
#include "tst_artwork.moc"
