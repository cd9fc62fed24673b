#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class EditorHost;
class EditorPanels;
class PickupControl;
class QTimer;
class SidebarViews;

// What a mouse-button release over the bookmark list means. The list takes no clicks itself: the
// bookmark area 书签区域 and the hover pointer 指针标签 over it do, and every case acts on HoverRow.
//   书签区域, left, on the icon column   -> the editor of the row (category or bookmark)
//   书签区域, left, on the title         -> open the row
//   书签区域, right, on the icon column  -> the icon-mode switch (done by BookmarkView)
//   书签区域, right, on the title        -> pick the row up
//   指针标签, left / right               -> open the row / pick it up
// The click map also owns the pick-up on the screen and the editors' view of the lists, and hands
// the latter to the editor panels.
class ClickMap : public QObject
{
    Q_OBJECT
public:
    ClickMap(SidebarViews *views, EditorPanels *editors, QTimer *blinkTimer);
    ~ClickMap() override;

    PickupControl *pickup() const { return m_pickup; }
    EditorHost *editorHost() const { return m_host.get(); }

    // Opens row HoverRow: enters a category, or records the visit of a bookmark and hands its address
    // to the desktop. Nothing happens past the last row.
    void OpenHoverRow();
    // The category editor or the bookmark editor for row HoverRow.
    void openEditorForHoverRow();

Q_SIGNALS:
    // A record could not be written; the text names the record and the reason.
    void writeFailed(const QString &message);

private:
    void areaReleased(Qt::MouseButton button, bool onIcon);
    void pointerReleased(Qt::MouseButton button);
    // The record of row HoverRow if it names one in use, else 0.
    int hoverEntry() const;

    SidebarViews *m_views;
    QPointer<EditorPanels> m_editors;
    PickupControl *m_pickup;
    std::unique_ptr<EditorHost> m_host;
};
