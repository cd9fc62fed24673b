#pragma once

#include <QObject>

class ClickLabel;
class PathList;
class QWidget;

// The path list with its hover area 分类区域 and its pointer 分类指针. Hovering a row shows the
// row's name in the pointer over it; a left click on the pointer asks to go up to that row.
// The controls are children of the sidebar window, placed in its coordinates.
class PathPanel : public QObject
{
    Q_OBJECT
public:
    static constexpr int AreaTop = 160;

    explicit PathPanel(QWidget *window);

    PathList *list() const { return m_list; }
    ClickLabel *area() const { return m_area; }       // 分类区域
    ClickLabel *pointer() const { return m_pointer; } // 分类指针

    // Index (from 0) of the path row last hovered.
    int hoverPathRow() const { return m_hoverRow; }
    // Hovering at y inside the hover area: points at that row.
    void hoverAt(int y);
    // Keeps the hover area as tall as the path rows.
    void fitArea();
    void parkPointer();

Q_SIGNALS:
    // Left click on the path pointer: go up to row hoverPathRow().
    void goUpRequested();

private:
    PathList *m_list = nullptr;
    ClickLabel *m_area = nullptr;
    ClickLabel *m_pointer = nullptr;
    int m_hoverRow = 0;
};
