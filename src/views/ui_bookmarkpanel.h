#pragma once

#include "widgets/ui_controls.h"

#include <QObject>

class BookmarkList;
class ClickLabel;
class QLabel;
class QScrollBar;
class QWidget;

// The controls of the bookmark list, all children of the sidebar window in its coordinates, from
// bottom to top: the list 超级列表框, the bookmark area 书签区域 (a transparent surface that takes
// the pointer's moves and clicks over the list), the insertion line 线标签 and its caption
// 插入标签, the hover pointer 指针标签, and the scroll bar 多功能条4.
class BookmarkPanel : public QObject
{
    Q_OBJECT
public:
    static constexpr int AreaWidth = 244;
    static constexpr int ScrollBarLeft = 241;
    static constexpr int ScrollBarWidth = 19;
    static constexpr int ScrollBarOut = Controls::SidebarWidth; // left of the scroll bar while it is out of view

    explicit BookmarkPanel(QWidget *window);

    BookmarkList *list() const { return m_list; }
    ClickLabel *area() const { return m_area; }
    ClickLabel *pointer() const { return m_pointer; }
    QScrollBar *scrollBar() const { return m_scrollBar; }
    QLabel *insertionLine() const { return m_line; }
    ClickLabel *insertLabel() const { return m_insert; }

    // Geometry of the hover pointer in each mode: left 48, 160 x 44 (large); left 30, 183 x 26 (small).
    void fitPointer(bool largeMode);
    void parkPointer();
    void parkInsertionLine();

private:
    BookmarkList *m_list = nullptr;
    ClickLabel *m_area = nullptr;
    QLabel *m_line = nullptr;
    ClickLabel *m_insert = nullptr;
    ClickLabel *m_pointer = nullptr;
    QScrollBar *m_scrollBar = nullptr;
};
