#include "edit/ui_clickmap.h"

#include "edit/ui_editorhost.h"
#include "edit/ui_editorpanels.h"
#include "edit/ui_pickupcontrol.h"
#include "edit/visits.h"
#include "platform/platform.h"
#include "store/collection.h"
#include "views/ui_bookmarkview.h"
#include "views/ui_categorynavigator.h"
#include "views/ui_sidebarviews.h"

ClickMap::ClickMap(SidebarViews *views, EditorPanels *editors, QTimer *blinkTimer)
    : QObject(views), m_views(views), m_editors(editors), m_pickup(new PickupControl(views, blinkTimer)),
      m_host(std::make_unique<SidebarEditorHost>(views, m_pickup))
{
    m_editors->setHost(m_host.get());
    connect(views->bookmarks(), &BookmarkView::areaReleased, this, &ClickMap::areaReleased);
    connect(views->bookmarks(), &BookmarkView::pointerReleased, this, &ClickMap::pointerReleased);
    connect(m_pickup, &PickupControl::writeFailed, this, &ClickMap::writeFailed);
}

ClickMap::~ClickMap()
{
    if (m_editors)
        m_editors->setHost(nullptr);
}

void ClickMap::areaReleased(Qt::MouseButton button, bool onIcon)
{
    if (button == Qt::LeftButton && onIcon)
        openEditorForHoverRow();
    else if (button == Qt::LeftButton)
        OpenHoverRow();
    else if (button == Qt::RightButton && !onIcon)
        m_pickup->pickUpHoverRow();
}

void ClickMap::pointerReleased(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        OpenHoverRow();
    else if (button == Qt::RightButton)
        m_pickup->pickUpHoverRow();
}

int ClickMap::hoverEntry() const
{
    const Collection *c = m_views->context().collection;
    // A freed record's row in a temporary view names record 0: it leads nowhere.
    const int n = m_views->bookmarks()->hoverRecord();
    if (!c || n <= 0 || !c->table().contains(n) || c->record(n).isFree)
        return 0;
    return n;
}

void ClickMap::OpenHoverRow()
{
    const int n = hoverEntry();
    if (n == 0)
        return;
    Collection *c = m_views->context().collection;
    const EntryRecord &r = c->record(n);
    if (r.isCategory()) {
        m_views->navigator()->EnterCategory(QString::fromUtf8(r.title), n);
        return;
    }
    const QString address = QString::fromUtf8(r.addressOrChildren);
    if (!recordVisit(c->writer(), n))
        Q_EMIT writeFailed(c->writer().errorString());
    // Whether the desktop could open it is not reported.
    Platform &platform = m_views->context().platform;
    platform.openAddress(address);
    platform.releaseIdleMemory();
}

void ClickMap::openEditorForHoverRow()
{
    const int n = hoverEntry();
    if (n == 0)
        return;
    if (m_views->context().collection->record(n).isCategory())
        m_editors->openCategoryEditorForRecord(n);
    else
        m_editors->openBookmarkEditorForRecord(n);
}
