#include "app/ui_layeredwindow.h"

#include <QPaintEvent>
#include <QPainter>

LayeredWindow::LayeredWindow(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

bool LayeredWindow::hasPngSignature(const QByteArray &bytes)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    return bytes.startsWith(QByteArray::fromRawData(signature, 8));
}

bool LayeredWindow::setFace(const QByteArray &png, const QSize &screen, int constantAlpha)
{
    if (!hasPngSignature(png))
        return false;
    QImage image;
    if (!image.loadFromData(png, "PNG"))
        return false;
    m_face = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_opacity = constantAlpha == 0 ? 1.0 : constantAlpha / 255.0;
    setGeometry(screen.width() / 2 - m_face.width() / 2, screen.height() / 2 - m_face.height() / 2, m_face.width(),
                m_face.height());
    update();
    return true;
}

void LayeredWindow::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setOpacity(m_opacity);
    p.drawImage(event->rect(), m_face, event->rect());
}
