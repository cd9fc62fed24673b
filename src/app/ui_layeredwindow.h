#pragma once

#include <QImage>
#include <QWidget>

// A frameless top-level window whose face is a picture with per-pixel alpha.
class LayeredWindow : public QWidget
{
    Q_OBJECT
public:
    explicit LayeredWindow(QWidget *parent = nullptr);

    // Gives the window the PNG picture as its face, sized to the picture and centred on the screen of
    // the given size. Bytes that do not start with the PNG signature leave the window without a face.
    bool setFace(const QByteArray &png, const QSize &screen, int constantAlpha = 0);
    const QImage &face() const { return m_face; }

    static bool hasPngSignature(const QByteArray &bytes);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_face;
    qreal m_opacity = 1.0;
};
