#include "artwork/artwork.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <cstring>

namespace artwork {

namespace {

const QColor FrameBorder(200, 202, 205);
const QColor FrameTop(255, 255, 255);
const QColor FrameBottom(236, 237, 239);
const QColor StarFill(80, 178, 240);
const QColor StarEdge(40, 140, 215);

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void drawRoundedSquare(QPainter &p, int size)
{
    const QRectF box(0.5, 0.5, size - 1.0, size - 1.0);
    const qreal radius = size * 0.14;
    QLinearGradient gradient(0, 0, 0, size);
    gradient.setColorAt(0.0, FrameTop);
    gradient.setColorAt(1.0, FrameBottom);
    p.setPen(QPen(FrameBorder, 1.0));
    p.setBrush(gradient);
    p.drawRoundedRect(box, radius, radius);
}

QPolygonF starPolygon(QPointF centre, qreal outer)
{
    // A regular pentagram: the inner radius of its outline is outer * 0.382.
    const qreal inner = outer * 0.381966;
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const qreal r = (i % 2 == 0) ? outer : inner;
        star << QPointF(centre.x() + r * qCos(angle), centre.y() + r * qSin(angle));
    }
    return star;
}

QImage frame(int size, bool withStar)
{
    QImage image = transparentImage(size, size);
    if (!withStar)
        image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawRoundedSquare(p, size);
    if (withStar) {
        p.setPen(size >= 40 ? QPen(StarEdge, 0.8) : Qt::NoPen);
        p.setBrush(StarFill);
        p.drawPolygon(starPolygon(QPointF(size * 0.76, size * 0.77), size * 0.17));
    }
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A list-view tile one row tall: a faint vertical tint and a light separator on the last line.
QImage rowTile(int height, QColor bottomTint, QColor separator)
{
    QImage image(300, height, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0.0, Qt::white);
    gradient.setColorAt(1.0, bottomTint);
    p.fillRect(image.rect(), gradient);
    p.fillRect(QRect(0, height - 1, image.width(), 1), separator);
    p.end();
    return image;
}

void setColumn(QImage &row, int x, QRgb argb)
{
    reinterpret_cast<QRgb *>(row.scanLine(0))[x] = argb;
}

// The shadow beside one frame line: `step` is -1 going left from the left line, +1 going right.
void drawShadowBand(QImage &row, int line, int step)
{
    const QRgb lineGrey = qRgba(216, 217, 218, 255);
    setColumn(row, line, lineGrey);
    int x = line + 2 * step; // one transparent pixel next to the line
    for (int i = 0; i < 8; ++i, x += step)
        setColumn(row, x, qRgba(255, 255, 255, 26)); // about 10 %
    setColumn(row, x, qRgba(255, 255, 255, 138));    // about 54 %
    x += step;
    for (int i = 0; i < 9; ++i, x += step) {
        // From about 26 % next to the white line down to about 1 % at the outer edge.
        const qreal opacity = 0.26 - 0.25 * i / 8.0;
        setColumn(row, x, qRgba(0, 0, 0, qRound(opacity * 255)));
    }
}

} // namespace

QImage starFrame(int size)
{
    return frame(size, true);
}

QByteArray starFrameSvg(int size)
{
    const auto number = [](qreal v) { return QByteArray::number(v, 'f', 2); };
    const auto colour = [](const QColor &c) { return c.name().toLatin1(); };
    const qreal radius = size * 0.14;
    QByteArray points;
    for (const QPointF &p : starPolygon(QPointF(size * 0.76, size * 0.77), size * 0.17))
        points += number(p.x()) + ',' + number(p.y()) + ' ';
    const QByteArray s = QByteArray::number(size);
    QByteArray svg;
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + s + "\" height=\"" + s + "\" viewBox=\"0 0 " + s +
           ' ' + s + "\">\n";
    svg += "  <defs><linearGradient id=\"face\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
           "<stop offset=\"0\" stop-color=\"" +
           colour(FrameTop) + "\"/><stop offset=\"1\" stop-color=\"" + colour(FrameBottom) +
           "\"/></linearGradient></defs>\n";
    svg += "  <rect x=\"0.5\" y=\"0.5\" width=\"" + number(size - 1.0) + "\" height=\"" + number(size - 1.0) +
           "\" rx=\"" + number(radius) + "\" fill=\"url(#face)\" stroke=\"" + colour(FrameBorder) + "\"/>\n";
    svg += "  <polygon points=\"" + points.trimmed() + "\" fill=\"" + colour(StarFill) + "\" stroke=\"" +
           colour(StarEdge) + "\" stroke-width=\"0.8\"/>\n";
    svg += "</svg>\n";
    return svg;
}

QImage plainFrame(int size)
{
    return frame(size, false);
}

QImage whiteSquare(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

QImage backdropRow()
{
    QImage row(BackdropWidth, 1, QImage::Format_ARGB32);
    row.fill(Qt::transparent);
    drawShadowBand(row, 19, -1);
    drawShadowBand(row, 278, +1);
    return row;
}

QImage backdropFace()
{
    const QImage row = backdropRow();
    QImage face(BackdropWidth, BackdropHeight, QImage::Format_ARGB32);
    const qsizetype bytes = row.bytesPerLine();
    for (int y = 0; y < BackdropHeight; ++y)
        std::memcpy(face.scanLine(y), row.constScanLine(0), bytes);
    return face;
}

QImage pullTabGlow()
{
    QImage image(PullTabWidth, PullTabHeight, QImage::Format_ARGB32);
    const qreal centre = (PullTabWidth - 1) / 2.0;
    for (int y = 0; y < PullTabHeight; ++y) {
        const qreal down = 1.0 - qreal(y) / (PullTabHeight - 1);
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < PullTabWidth; ++x) {
            const qreal side = qAbs(x - centre) / (centre + 1.0);
            const qreal across = (1.0 - side * side) * (1.0 - side * side);
            line[x] = qRgba(255, 255, 255, qRound(240.0 * across * down * down));
        }
    }
    return image;
}

QImage pathListBackground()
{
    return rowTile(21, QColor(248, 249, 251), QColor(230, 233, 237));
}

QImage largeListBackground()
{
    return rowTile(45, QColor(247, 248, 250), QColor(234, 236, 240));
}

QImage smallListBackground()
{
    return rowTile(27, QColor(249, 250, 251), QColor(236, 238, 241));
}

QImage captureInfoBox()
{
    QImage image(172, 145, QImage::Format_ARGB32);
    image.fill(QColor(254, 255, 255));
    QPainter p(&image);
    p.fillRect(QRect(1, 1, image.width() - 2, image.height() - 2), QColor(0, 153, 255));
    p.end();
    return image;
}

QImage captureArrow()
{
    QImage image = transparentImage(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF arrow({QPointF(0.5, 0.5), QPointF(0.5, 24.5), QPointF(6.5, 18.5), QPointF(11.0, 28.5),
                           QPointF(15.0, 26.7), QPointF(10.6, 17.0), QPointF(18.5, 17.0)});
    p.setPen(QPen(QColor(240, 255, 0), 1.0));
    p.setBrush(QColor(0, 153, 255));
    p.drawPolygon(arrow);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QColor panelGrey()
{
    return {240, 241, 244};
}

QColor panelEdge()
{
    return {176, 184, 196};
}

QImage buttonFace(QSize size, ButtonFace face)
{
    QImage image = transparentImage(size.width(), size.height());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor top(250, 251, 253);
    QColor bottom(226, 231, 238);
    QColor edge(160, 170, 184);
    switch (face) {
    case ButtonFace::Normal:
        break;
    case ButtonFace::Hovered:
        top = QColor(255, 255, 255);
        bottom = QColor(218, 233, 250);
        edge = QColor(96, 146, 210);
        break;
    case ButtonFace::Pressed:
        // Shaded the other way round: the face looks pushed in.
        top = QColor(190, 206, 226);
        bottom = QColor(222, 232, 244);
        edge = QColor(80, 120, 176);
        break;
    case ButtonFace::Disabled:
        top = bottom = QColor(238, 239, 241);
        edge = QColor(200, 204, 210);
        break;
    }
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.setPen(QPen(edge, 1.0));
    p.setBrush(gradient);
    p.drawRoundedRect(r, 3, 3);
    if (face == ButtonFace::Normal || face == ButtonFace::Hovered) {
        // A white line under the top edge lifts the face off the panel.
        p.setPen(QColor(255, 255, 255, 200));
        p.drawLine(QPointF(r.left() + 3, r.top() + 1), QPointF(r.right() - 3, r.top() + 1));
    }
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

void drawPanelFace(QPainter &p, const QRect &rect, int edges)
{
    p.fillRect(rect, panelGrey());
    // The light falls from above: the top 40 pixels fade from nearly white into the grey.
    const int glow = qMin(40, rect.height());
    QLinearGradient gradient(rect.topLeft(), QPointF(rect.left(), rect.top() + glow));
    gradient.setColorAt(0, QColor(252, 253, 254));
    gradient.setColorAt(1, panelGrey());
    p.fillRect(QRect(rect.left(), rect.top(), rect.width(), glow), gradient);
    const QColor edge = panelEdge();
    if (edges & TopEdge) {
        p.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), edge);
        p.fillRect(QRect(rect.left() + 1, rect.top() + 1, rect.width() - 2, 1), Qt::white);
    }
    if (edges & BottomEdge)
        p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), edge);
    if (edges & LeftEdge)
        p.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), edge);
    if (edges & RightEdge)
        p.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), edge);
}

QImage panelFace(QSize size, int edges)
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter p(&image);
    drawPanelFace(p, image.rect(), edges);
    p.end();
    return image;
}

void drawInsetBox(QPainter &p, const QRect &rect)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, QColor(255, 255, 255));
    gradient.setColorAt(1, QColor(246, 247, 249));
    p.setPen(QPen(QColor(200, 206, 214), 1.0));
    p.setBrush(gradient);
    p.drawRoundedRect(r, 4, 4);
    p.restore();
}

void drawCoverFace(QPainter &p, const QRect &rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, QColor(250, 251, 253));
    gradient.setColorAt(1, QColor(228, 233, 240));
    p.fillRect(rect, gradient);
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return bytes;
}

} // namespace artwork
