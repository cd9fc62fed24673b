#pragma once

#include "capture/captureselection.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>

#include <array>
#include <optional>

class CaptureTool;

// What the capture tool draws, composed off screen so that the window shows each state in one piece:
// the frozen screen with the selection's frame and handles and, during a drag, the coordinates box;
// and the info box with the colour under the pointer and the current instructions.
namespace capture {

struct Colours
{
    QColor frame{10, 100, 130}; // the selection's frame and handles
    QColor boxFrame{0, 153, 255};
    QColor boxText{0, 153, 255};
};

// The frozen screen with the tool's selection (while one is dragged or fixed) and, when given, the
// coordinates box at the pointer, written in font.
QImage composeScreen(const QImage &frozen, const CaptureTool &tool, const Colours &colours, const QFont &font,
                     std::optional<QPoint> coordinatesAt);

// The info box: its background picture, the pixel colour line and the stage's instructions in white.
QImage composeInfoBox(const QImage &background, Stage stage, QColor pixel, const QFont &font);

// A pointer picture drawn into the frozen screen with its hot spot at the pointer's position.
void drawPointer(QImage &screen, const QImage &pointer, QPoint hotSpot, QPoint position);

} // namespace capture
