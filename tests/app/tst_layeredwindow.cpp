#include "views/sidebarfixture.h"

#include "app/ui_backdropwindow.h"
#include "app/ui_compositingwatch.h"
#include "artwork/artwork.h"

#include <QTest>

// The backdrop and the pull tab on a plain X server: without a compositing manager their transparent
// parts must be cut out of the window, or the window system shows them black.
class TestLayeredWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opaqueRegionFollowsAlpha_data();
    void opaqueRegionFollowsAlpha();
    void shapeFollowsCompositing();
    void cutOutFaceHasNoBlack();
    void badPictureLeavesNoShape();
};

namespace {

// Every pixel of the image lies in the region exactly when its alpha reaches the threshold.
QString regionMismatch(const QImage &image, const QRegion &region, int minAlpha)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            if (region.contains(QPoint(x, y)) != (qAlpha(argb.pixel(x, y)) >= minAlpha))
                return QStringLiteral("pixel %1, %2 (alpha %3)").arg(x).arg(y).arg(qAlpha(argb.pixel(x, y)));
        }
    }
    return {};
}

QImage ringImage()
{
    // Opaque ring, half-transparent inside, transparent corners; the rows differ from each other.
    QImage image(20, 12, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 20; ++x) {
            const int d = qMax(qAbs(2 * x - 19), qAbs(2 * y - 11) * 2);
            if (d >= 15 && d <= 18)
                image.setPixel(x, y, qRgba(255, 0, 0, 255));
            else if (d < 15)
                image.setPixel(x, y, qRgba(0, 0, 0, 127 + (x % 3)));
        }
    }
    return image;
}

} // namespace

void TestLayeredWindow::opaqueRegionFollowsAlpha_data()
{
    QTest::addColumn<QImage>("image");
    QTest::newRow("backdrop face") << artwork::backdropFace();
    QTest::newRow("pull tab glow") << artwork::pullTabGlow();
    QTest::newRow("ring, alpha 127 to 129 inside") << ringImage();
}

void TestLayeredWindow::opaqueRegionFollowsAlpha()
{
    QFETCH(QImage, image);
    const QRegion region = LayeredWindow::opaqueRegion(image);
    QVERIFY(!region.isEmpty());
    const QString mismatch = regionMismatch(image, region, LayeredWindow::OpaqueAlpha);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestLayeredWindow::shapeFollowsCompositing()
{
    SidebarFixture f;
    f.collection.addBookmarks(1, 3);
    QVERIFY(f.start());
    BackdropWindow *backdrop = f.window->backdrop();
    PullTab *tab = f.window->pullTab();
    CompositingWatch *watch = f.window->compositingWatch();
    QVERIFY(watch->timer()->isActive());
    QCOMPARE(watch->timer()->interval(), 1000);
    QVERIFY(backdrop->mask().isEmpty());
    QVERIFY(tab->mask().isEmpty());

    // The compositing manager ends: both windows are cut to their faces' opaque parts.
    f.platform->compositing = false;
    watch->check();
    QVERIFY(!watch->compositing());
    for (LayeredWindow *window : {static_cast<LayeredWindow *>(backdrop), static_cast<LayeredWindow *>(tab)}) {
        QVERIFY(!window->isCompositing());
        const QString mismatch = regionMismatch(window->face(), window->mask(), LayeredWindow::OpaqueAlpha);
        QVERIFY2(mismatch.isEmpty(), qPrintable(window->objectName() + QStringLiteral(": ") + mismatch));
    }
    // The backdrop keeps its frame lines and the white line beside each; the shadows are cut out.
    QVERIFY(backdrop->mask().contains(QPoint(19, 300)));
    QVERIFY(backdrop->mask().contains(QPoint(278, 300)));
    QVERIFY(backdrop->mask().contains(QPoint(9, 300)));
    QVERIFY(backdrop->mask().contains(QPoint(288, 300)));
    QVERIFY(!backdrop->mask().contains(QPoint(11, 300)));
    QVERIFY(!backdrop->mask().contains(QPoint(5, 300)));
    QVERIFY(!backdrop->mask().contains(QPoint(150, 300)));

    // And it starts again: faces blended, no shape.
    f.platform->compositing = true;
    watch->check();
    QVERIFY(backdrop->isCompositing());
    QVERIFY(backdrop->mask().isEmpty());
    QVERIFY(tab->mask().isEmpty());
}

// What the window system gets inside the shape: each face pixel in its own colour, fully opaque.
void TestLayeredWindow::cutOutFaceHasNoBlack()
{
    SidebarFixture f;
    f.collection.addBookmarks(1, 3);
    QVERIFY(f.start());
    f.platform->compositing = false;
    f.window->compositingWatch()->check();
    for (LayeredWindow *window :
         {static_cast<LayeredWindow *>(f.window->backdrop()), static_cast<LayeredWindow *>(f.window->pullTab())}) {
        const QImage shown = window->grab(QRect(0, 0, window->width(), qMin(window->height(), 40)))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        const QImage face = window->face().convertToFormat(QImage::Format_ARGB32);
        int inside = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (!window->mask().contains(QPoint(x, y)))
                    continue;
                ++inside;
                const QRgb want = face.pixel(x, y);
                const QRgb got = shown.pixel(x, y);
                QVERIFY2(qAlpha(got) == 255 && qAbs(qRed(got) - qRed(want)) <= 2 &&
                             qAbs(qGreen(got) - qGreen(want)) <= 2,
                         qPrintable(QStringLiteral("%1 at %2, %3").arg(window->objectName()).arg(x).arg(y)));
                QVERIFY(qGray(got) > 100);
            }
        }
        QVERIFY(inside > 0);
    }
}

void TestLayeredWindow::badPictureLeavesNoShape()
{
    LayeredWindow window;
    window.setCompositing(false);
    QVERIFY(!window.setFace(QByteArrayLiteral("GIF89a not a png"), QSize(1920, 1080)));
    QVERIFY(window.mask().isEmpty());
    QVERIFY(window.setFace(artwork::png(artwork::pullTabGlow()), QSize(1920, 1080)));
    QVERIFY(!window.mask().isEmpty());
}

QTEST_MAIN(TestLayeredWindow)
#include "tst_layeredwindow.moc"
