#include "edit/ui_editorhost.h"

#include "edit/ui_pickupcontrol.h"
#include "views/ui_bookmarkview.h"
#include "views/ui_categorybar.h"
#include "views/ui_headarea.h"
#include "views/ui_pathlist.h"
#include "views/ui_pathpanel.h"
#include "views/ui_sidebarviews.h"
#include "widgets/sessionstate.h"

SidebarEditorHost::SidebarEditorHost(SidebarViews *views, PickupControl *pickup) : m_views(views), m_pickup(pickup) {}

EditorHost::Frame SidebarEditorHost::panelFrame() const
{
    const QWidget *bottomBar = m_views->context().bottomBar;
    return {m_views->head()->height(), m_views->pathPanel()->list()->y(), bottomBar ? bottomBar->y() : 0};
}

void SidebarEditorHost::redrawRow(int n)
{
    m_views->bookmarks()->refreshRecord(n);
}

void SidebarEditorHost::removeRow(int n)
{
    BookmarkView *bookmarks = m_views->bookmarks();
    const int row = bookmarks->rowOf(n);
    if (row < 0)
        return;
    bookmarks->removeRow(row);
    m_views->context().state.CurrentChildren.removeOne(n);
    CategoryBar *bar = m_views->categoryBar();
    bar->setTotal(bar->total() - 1);
    // The scroll range follows the rows, so the list cannot be scrolled past its new end.
    bookmarks->FitBookmarkList();
}

void SidebarEditorHost::insertRowAtTop(int n)
{
    BookmarkView *bookmarks = m_views->bookmarks();
    bookmarks->insertRow(0, n, BookmarkView::RowNumber::FromRecord);
    m_views->context().state.CurrentChildren.prepend(n);
    CategoryBar *bar = m_views->categoryBar();
    bar->setTotal(bar->total() + 1);
    bookmarks->FitBookmarkList();
}

void SidebarEditorHost::showNewCount()
{
    m_views->bookmarks()->ShowNewCount();
}

void SidebarEditorHost::fitList()
{
    m_views->bookmarks()->FitBookmarkList();
}

void SidebarEditorHost::showPickedUp(int n, bool first)
{
    m_pickup->showPickedUp(n, first);
}
