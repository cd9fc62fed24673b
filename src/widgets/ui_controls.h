#pragma once

#include "artwork/artwork.h"
#include "widgets/messagekind.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QTimer>

// Controls shared by the sidebar's panels.
namespace Controls {

// Moves a control out of view the way the sidebar parks unused controls.
inline constexpr int ParkedTop = -100;
// Every panel of the sidebar is as wide as the sidebar itself.
inline constexpr int SidebarWidth = 260;
void park(QWidget *w);

// A label with the given design name, text and geometry.
QLabel *label(QWidget *parent, const char *objectName, const QString &text, const QRect &geometry);
// A label that draws nothing of its own: it only takes pointer events over what lies beneath.
QLabel *transparentLabel(QWidget *parent, const char *objectName, const QRect &geometry);

// Colours a message line by what its message reports; the text is the caller's.
void setMessageKind(QLabel *label, MessageKind kind);
// The kind the label's message was last given (Plain if none).
MessageKind messageKind(const QLabel *label);

// Makes a label look like what it is, something to click: the link colour, the pointing hand, and an
// underline while the pointer is over it.
void makeLink(QLabel *label);
// Only the pointing hand and the underline while hovered, for clickable labels that keep the colour
// of their surroundings (captions, the toolbar's labels).
void underlineOnHover(QLabel *label);

// How a panel draws its face (see artwork): a sheet that slides over or covers the lists, with the
// 1-px edge on the given sides; the inset box of an editor; the start cover behind the first panels.
enum class Face
{
    Sheet,
    Inset,
    Cover
};
// The widget draws the face beneath its children; edges only matter for a sheet.
void paintFace(QWidget *w, Face face, int edges = artwork::AllEdges);

} // namespace Controls

// A label that reports a mouse-button release over it, with the button and the position inside it.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    ClickLabel(QWidget *parent, const char *objectName, const QString &text, const QRect &geometry);

Q_SIGNALS:
    void released(Qt::MouseButton button, const QPoint &pos);
    void hovered(const QPoint &pos);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};

// A button drawn by code: a rounded face with a caption, with a face of its own while the pointer is
// over it, while it is held down and while it is disabled.
class PictureButton : public QAbstractButton
{
    Q_OBJECT
public:
    PictureButton(QWidget *parent, const char *objectName, const QString &caption, const QRect &geometry);

    artwork::ButtonFace face() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovered = false;
    // Faces drawn for the current size, by ButtonFace.
    QImage m_faces[4];
};

// A short message that shows for a while and then goes (the bottom bar's confirmations).
class FlashLabel : public QLabel
{
    Q_OBJECT
public:
    static constexpr int ShownMs = 3000;

    FlashLabel(QWidget *parent, const char *objectName, const QRect &geometry);
    void flash(const QString &text, MessageKind kind);
    // Puts the message away at once.
    void dismiss();
    QTimer *timer() { return &m_timer; }

private:
    QTimer m_timer;
};
