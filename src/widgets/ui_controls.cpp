#include "widgets/ui_controls.h"

#include <QMouseEvent>
#include <QPainter>

namespace Controls {

void park(QWidget *w)
{
    if (w->y() != ParkedTop)
        w->move(w->x(), ParkedTop);
}

QLabel *label(QWidget *parent, const char *objectName, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromUtf8(objectName));
    l->setGeometry(geometry);
    return l;
}

QLabel *transparentLabel(QWidget *parent, const char *objectName, const QRect &geometry)
{
    auto *l = label(parent, objectName, QString(), geometry);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setAutoFillBackground(false);
    return l;
}

} // namespace Controls

ClickLabel::ClickLabel(QWidget *parent, const char *objectName, const QString &text, const QRect &geometry)
    : QLabel(text, parent)
{
    setObjectName(QString::fromUtf8(objectName));
    setGeometry(geometry);
    setMouseTracking(true);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    Q_EMIT released(event->button(), event->position().toPoint());
}

void ClickLabel::mouseMoveEvent(QMouseEvent *event)
{
    Q_EMIT hovered(event->position().toPoint());
}

PictureButton::PictureButton(QWidget *parent, const char *objectName, const QString &caption, const QRect &geometry)
    : QAbstractButton(parent)
{
    setObjectName(QString::fromUtf8(objectName));
    setText(caption);
    setGeometry(geometry);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient face(r.topLeft(), r.bottomLeft());
    const QColor top = isDown() ? QColor(206, 214, 224) : m_hovered ? QColor(252, 253, 255) : QColor(244, 246, 249);
    face.setColorAt(0, top);
    face.setColorAt(1, top.darker(106));
    p.setPen(QColor(170, 178, 190));
    p.setBrush(face);
    p.drawRoundedRect(r, 3, 3);
    p.setPen(QColor(40, 40, 40));
    p.drawText(rect(), Qt::AlignCenter, text());
}

void PictureButton::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void PictureButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}
