#include "views/ui_pathpanel.h"

#include "views/entrytooltip.h"
#include "views/paging.h"
#include "views/ui_pathlist.h"
#include "widgets/ui_controls.h"

#include <QToolTip>

PathPanel::PathPanel(QWidget *window) : QObject(window)
{
    m_list = new PathList(window);
    m_area = new ClickLabel(window, "分类区域", QString(), QRect(0, AreaTop, Controls::SidebarWidth, 0));
    m_pointer = new ClickLabel(window, "分类指针", QString(),
                               QRect(0, Controls::ParkedTop, Controls::SidebarWidth, Paging::PathRowHeight));
    m_pointer->setIndent(PathList::TextLeft);
    m_pointer->setCursor(Qt::PointingHandCursor);
    // Selected by class, so that the pointer's tooltip keeps the tooltip look of every other row.
    m_pointer->setStyleSheet(
        QStringLiteral("ClickLabel { background-color: rgb(214, 232, 250); color: rgb(0, 70, 150); }"));

    connect(m_area, &ClickLabel::hovered, this, [this](const QPoint &pos) { hoverAt(pos.y()); });
    connect(m_pointer, &ClickLabel::released, this, [this](Qt::MouseButton button, const QPoint &) {
        if (button == Qt::LeftButton)
            Q_EMIT goUpRequested();
    });
}

void PathPanel::hoverAt(int y)
{
    const int row = Paging::pathRowAt(y);
    if (row < 0 || row >= m_list->rowCount())
        return;
    m_hoverRow = row;
    const QString name = m_list->name(row);
    // Cut as the row under it is cut.
    m_pointer->setText(m_pointer->fontMetrics().elidedText(name, Qt::ElideRight, PathList::NameWidth));
    // The row may cut a long name short; the tooltip has all of it.
    const QString tip = EntryTooltip::nameRichText(name);
    if (tip != m_pointer->toolTip() && QToolTip::isVisible())
        QToolTip::hideText();
    m_pointer->setToolTip(tip);
    m_pointer->move(0, Paging::pathPointerTop(row));
}

void PathPanel::fitArea()
{
    m_area->resize(m_area->width(), m_list->height() - 2);
}

void PathPanel::parkPointer()
{
    Controls::park(m_pointer);
}
