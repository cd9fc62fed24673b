#pragma once

#include <QByteArray>
#include <QImage>

class QPainter;

// Every fixed picture of the program, drawn by code. Icon-sized pictures come in the two icon sizes;
// everything returned is 32-bit ARGB (not premultiplied), so PNG encoding keeps the exact values.
namespace artwork {

inline constexpr int LargeIconSize = 44;
inline constexpr int SmallIconSize = 26;
inline constexpr int BackdropWidth = 299;
inline constexpr int BackdropHeight = 5001;
inline constexpr int PullTabWidth = 300;
inline constexpr int PullTabHeight = 30;

// Category frame: white rounded square, light-grey border, faint grey gradient, sky-blue star in the
// lower right corner, transparent outside the rounded corners.
QImage starFrame(int size);
// The star frame as a scalable picture (SVG text) of the given nominal size, drawn like starFrame();
// the program's icon in menus.
QByteArray starFrameSvg(int size);
// Plain bookmark frame: the same rounded square without the star, on white.
QImage plainFrame(int size);
// The picture of a freed slot: all pixels white.
QImage whiteSquare(int size);

// One row of the backdrop's face (299 x 1); every row of the face is the same.
QImage backdropRow();
// The backdrop's whole face, 299 x 5001: a thin grey frame line with a soft shadow on both sides.
QImage backdropFace();
// The pull tab's face, 300 x 30: a white glow fading downwards and towards both ends.
QImage pullTabGlow();

// Tiled backgrounds of the list views; each tile is exactly one row tall.
QImage pathListBackground();  // rows of 21 px
QImage largeListBackground(); // rows of 45 px
QImage smallListBackground(); // rows of 27 px

// The capture tool's info box background (172 x 145) and its arrow pointer (32 x 32, hot spot 0,0).
QImage captureInfoBox();
QImage captureArrow();

// Faces of the picture buttons: a rounded, softly shaded face with a 1-px edge. Hovered is lighter,
// pressed is darker and shaded the other way round, disabled is flat and pale.
enum class ButtonFace
{
    Normal,
    Hovered,
    Pressed,
    Disabled
};
QImage buttonFace(QSize size, ButtonFace face);

// Which edges of a panel get the 1-px edge line.
enum PanelEdge
{
    TopEdge = 1,
    BottomEdge = 2,
    LeftEdge = 4,
    RightEdge = 8,
    AllEdges = 15
};
// The face of a panel that slides over or covers the lists: the panels' grey under a light gradient
// at the top, and a 1-px edge on the given sides.
void drawPanelFace(QPainter &p, const QRect &rect, int edges);
QImage panelFace(QSize size, int edges);
// The inset box of an editor: white fading to a faint grey, with a rounded 1-px edge.
void drawInsetBox(QPainter &p, const QRect &rect);
// The start cover behind the welcome and password panels: a quiet vertical gradient.
void drawCoverFace(QPainter &p, const QRect &rect);

// The panels' grey, the colour of their edge and of text on them.
QColor panelGrey();
QColor panelEdge();

// PNG bytes of an image (RGBA when the image has an alpha channel); empty if encoding failed.
QByteArray png(const QImage &image);

} // namespace artwork
