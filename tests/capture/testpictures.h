#pragma once

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

// Picture files made in the test, so no fixture file is needed: a filled square in a given format.
inline QByteArray pictureFile(const char *format, int side = 16, QColor color = Qt::red)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}
