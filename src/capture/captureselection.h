#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>

// The geometry of the screen-region capture tool: its selection, the handles around it, the hit test
// that picks the part under the pointer, and where its coordinates box and info box go. All
// coordinates are pixels of the captured screen, whose top-left corner is (0, 0).
namespace capture {

// The selection as its four edges, all inclusive. While a square is dragged it is not kept
// normalised: right may lie left of left and bottom above top.
struct Edges
{
    int left = -5;
    int top = -5;
    int right = -5;
    int bottom = -5;

    friend bool operator==(const Edges &, const Edges &) = default;
};

// Left and right swapped when right < left, top and bottom when bottom < top.
Edges normalised(const Edges &e);
// left <= x <= right and top <= y <= bottom on the normalised edges.
bool contains(const Edges &e, QPoint p);
// The edges as a QRect (normalised), for drawing and copying.
QRect toRect(const Edges &e);

// Where on the selection the pointer is, in the order the hit test looks.
enum class Part
{
    None = 0,
    TopLeft = 1,
    Top = 2,
    TopRight = 3,
    Left = 4,
    Right = 5,
    BottomLeft = 6,
    Bottom = 7,
    BottomRight = 8,
    Inside = 9,
};

// The pointer's shape over each part; Arrow is the tool's own arrow.
enum class Pointer
{
    Arrow,
    DiagonalNwSe,
    DiagonalNeSw,
    Vertical,
    Horizontal,
    Move,
};

// The 5 x 5 handle squares centred on the corners and edge midpoints of the normalised selection,
// index 0 for handle 1 (top-left) to index 7 for handle 8 (bottom-right). A centre with a half is cut
// toward zero on both sides, so every handle on the screen covers exactly 5 x 5 pixels.
std::array<QRect, 8> handles(const Edges &e);

struct Hit
{
    Part part = Part::None;
    Pointer pointer = Pointer::Arrow;
};
// The first of the handles (bottom-right first), the edge lines and the inside that holds p; the
// edge lines are the selection's edges as stored, the handles those given.
Hit hitTest(const Edges &e, const std::array<QRect, 8> &handleRects, QPoint p);

// The coordinates box, drawn near the pointer during a drag: 58 pixels wide, six lines 12 pixels
// apart, its frame 3 pixels outside the text on the left and top.
inline constexpr int CoordinatesLineHeight = 12;
// The top-left corner of the box's text: right of and below the pointer, or left of it within 70
// pixels of the screen's right edge and above it from y = 84 on.
QPoint coordinatesOrigin(QPoint pointer, int screenWidth);
// The box's six lines; the size and pointer lines lose their ")" from 1000 on, where the box is too
// narrow for it.
QStringList coordinatesLines(const Edges &e, QPoint pointer);
// The frame drawn around the box's text.
QRect coordinatesFrame(QPoint origin);

// The info box 图片框1 and its texts.
inline constexpr int InfoBoxWidth = 172;
inline constexpr int InfoBoxHeight = 145;
inline constexpr int InfoBoxMargin = 10;
inline constexpr int InfoLineHeight = 12;

enum class Stage
{
    Choosing, // nothing selected, no drag
    Drawing,  // the first square is being dragged
    Selected, // a square is fixed (also while it is adjusted)
};

struct InfoLine
{
    QString text;
    QRect rect; // the text wraps inside it; 12 pixels per line
};
// "·当前像素RGB(" with each channel right-aligned in three characters.
QString pixelLine(QColor colour);
// The pixel line, then the instructions of the stage, each in its rectangle.
QList<InfoLine> infoLines(Stage stage, QColor pixel);
// The info box's left edge once the pointer at x has touched it: the right edge of the screen when the
// pointer is in the left half, else the left edge.
int infoBoxLeftAside(int pointerX, int screenWidth);

} // namespace capture
