#pragma once

#include <QImage>

// The picture the capture tool's end-to-end test shows on the screen: every pixel tells where it is,
// red and green its place within a 256-pixel tile, blue the tile.
inline QRgb capturePatternAt(int x, int y)
{
    return qRgb(x % 256, y % 256, (x / 256) * 40 + (y / 256) * 8);
}

inline QImage capturePattern(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, capturePatternAt(x, y));
    }
    return image;
}
