#include "views/ui_pickuppopup.h"

#include <QMouseEvent>
#include <QPainter>

PickupPopup::PickupPopup(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PickupPopup"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedWidth(260);
    resize(260, m_rowHeight);
}

void PickupPopup::setRowHeight(int rowHeight)
{
    m_rowHeight = rowHeight;
    update();
}

void PickupPopup::appendRow(const Row &row)
{
    m_rows.append(row);
    update();
}

void PickupPopup::clearRows()
{
    m_rows.clear();
    update();
}

QList<int> PickupPopup::numbers() const
{
    QList<int> out;
    for (const Row &r : m_rows)
        out.append(r.number);
    return out;
}

void PickupPopup::setListHeight(int height)
{
    setFixedHeight(height);
}

void PickupPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(200, 204, 210));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const int iconSide = m_rowHeight - 1;
    for (int i = 0; i < m_rows.size(); ++i) {
        const int top = 1 + i * m_rowHeight;
        if (m_icons) {
            const QImage icon = m_icons(m_rows[i].image);
            if (!icon.isNull())
                p.drawImage(QRect(1, top, iconSide, iconSide), icon);
        }
        p.setPen(Qt::black);
        p.drawText(QRect(m_rowHeight + 3, top, 245 - m_rowHeight - 3, m_rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   m_rows[i].title);
    }
}

void PickupPopup::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}
