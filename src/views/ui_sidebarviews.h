#pragma once

#include "views/ui_viewcontext.h"

#include <QObject>

class BookmarkPanel;
class BookmarkView;
class CategoryBar;
class CategoryNavigator;
class HeadArea;
class PathPanel;
class QWidget;
class SearchView;

// The list views of the sidebar: builds the head area, the path list, the category bar and the
// bookmark list inside the sidebar window (stacked so that the list slides under the bars above it),
// wires them, and runs the first display of a loaded collection. The sidebar window only forwards
// to this object; other subsystems reach the operations through bookmarks() and navigator().
class SidebarViews : public QObject
{
    Q_OBJECT
public:
    SidebarViews(QWidget *window, SessionState &state, Platform &platform);

    HeadArea *head() const { return m_head; }
    PathPanel *pathPanel() const { return m_path; }
    CategoryBar *categoryBar() const { return m_bar; }
    BookmarkPanel *bookmarkPanel() const { return m_panel; }
    BookmarkView *bookmarks() const { return m_bookmarks; }
    CategoryNavigator *navigator() const { return m_navigator; }
    SearchView *search() const { return m_search; }
    ViewContext &context() { return m_context; }

    void setCollection(Collection *collection) { m_context.collection = collection; }
    void setPickupPopup(PickupPopup *popup) { m_context.popup = popup; }
    void setBottomBar(QWidget *bottomBar) { m_context.bottomBar = bottomBar; }
    // The path list's tiled background from a picture file; an empty path removes it.
    void setPathListBackground(const QString &path);

    // Places the panels for a screen of this height, before anything is shown.
    void layOut(int screenHeight);
    // The first display after the load: the stored path, the page holding the category's position,
    // the count of new items, the icon mode, and the scroll position.
    void ShowCollection();
    // While entries are held: the hover pointer is hidden and the insertion line blinks.
    void setPickupMode(bool holding);
    void toggleInsertionLine();
    // Before the program ends: the shown list's position into its record (not for -1 views).
    bool storePositionAtExit();

Q_SIGNALS:
    void writeFailed(const QString &message);

private:
    ViewContext m_context;
    BookmarkPanel *m_panel = nullptr;
    PathPanel *m_path = nullptr;
    CategoryBar *m_bar = nullptr;
    HeadArea *m_head = nullptr;
    BookmarkView *m_bookmarks = nullptr;
    CategoryNavigator *m_navigator = nullptr;
    SearchView *m_search = nullptr;
};
