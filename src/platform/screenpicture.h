#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

// One screen as it showed at a moment, and where that screen lies on the desktop. A null picture
// when the screen cannot be read (a Wayland session without X gives programs no screen picture).
struct ScreenPicture
{
    QImage picture;
    QRect geometry;

    bool isNull() const { return picture.isNull(); }
};

// The mouse pointer's current picture and the point of it that marks the position.
struct PointerPicture
{
    QImage picture;
    QPoint hotSpot;
};
