#include "capture/captureoverlay.h"

#include "capture/capturetool.h"

#include <QPainter>
#include <QTextLayout>

namespace capture {

namespace {

// The rectangle whose one-pixel outline runs along r's inclusive edges: QPainter strokes a rectangle
// one pixel beyond its right and bottom edges.
QRect outline(const QRect &r)
{
    return r.adjusted(0, 0, -1, -1);
}

// Text laid out in a rectangle with word wrapping, one line every lineHeight pixels from its top.
void drawWrapped(QPainter &p, const QString &text, const QRect &rect, int lineHeight)
{
    QTextLayout layout(text, p.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int y = 0;; y += lineHeight) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        // The glyphs' top at the line's top: the ascent of the font fills the 12-pixel line.
        line.setPosition(QPointF(0, y - (line.ascent() + line.descent() - lineHeight) / 2));
    }
    layout.endLayout();
    layout.draw(&p, rect.topLeft());
}

void drawCoordinatesBox(QPainter &p, const CaptureTool &tool, const Colours &colours, QPoint pointer, int screenWidth)
{
    const QPoint origin = coordinatesOrigin(pointer, screenWidth);
    p.setPen(colours.boxText);
    const QStringList lines = coordinatesLines(tool.selection(), pointer);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect line(origin.x(), origin.y() + int(i) * CoordinatesLineHeight, 80, CoordinatesLineHeight);
        drawWrapped(p, lines.at(i), line, CoordinatesLineHeight);
    }
    p.setPen(colours.boxFrame);
    p.setBrush(Qt::NoBrush);
    p.drawRect(outline(coordinatesFrame(origin)));
}

} // namespace

QImage composeScreen(const QImage &frozen, const CaptureTool &tool, const Colours &colours, const QFont &font,
                     std::optional<QPoint> coordinatesAt)
{
    QImage image = frozen.convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.setFont(font);
    if (tool.showsSelection()) {
        p.setPen(colours.frame);
        p.setBrush(Qt::NoBrush);
        p.drawRect(outline(toRect(tool.selection())));
        for (const QRect &h : handles(tool.selection()))
            p.fillRect(h, colours.frame);
    }
    if (coordinatesAt)
        drawCoordinatesBox(p, tool, colours, *coordinatesAt, image.width());
    p.end();
    return image;
}

QImage composeInfoBox(const QImage &background, Stage stage, QColor pixel, const QFont &font)
{
    QImage image = background.convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255));
    for (const InfoLine &line : infoLines(stage, pixel))
        drawWrapped(p, line.text, line.rect, InfoLineHeight);
    p.end();
    return image;
}

void drawPointer(QImage &screen, const QImage &pointer, QPoint hotSpot, QPoint position)
{
    if (pointer.isNull())
        return;
    QPainter p(&screen);
    p.drawImage(position - hotSpot, pointer);
}

} // namespace capture
