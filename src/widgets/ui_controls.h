#pragma once

#include <QAbstractButton>
#include <QLabel>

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

// A flat button drawn by code: a rounded face with a caption, lighter while hovered.
class PictureButton : public QAbstractButton
{
    Q_OBJECT
public:
    PictureButton(QWidget *parent, const char *objectName, const QString &caption, const QRect &geometry);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovered = false;
};
