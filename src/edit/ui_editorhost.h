#pragma once

#include "edit/editorhost.h"

class PickupControl;
class SidebarViews;

// The editors' view of the sidebar: the bookmark list and its counters as SidebarViews shows them,
// and the pick-up popup through PickupControl.
class SidebarEditorHost : public EditorHost
{
public:
    SidebarEditorHost(SidebarViews *views, PickupControl *pickup);

    Frame panelFrame() const override;
    void redrawRow(int n) override;
    void removeRow(int n) override;
    void insertRowAtTop(int n) override;
    void showNewCount() override;
    void fitList() override;
    void showPickedUp(int n, bool first) override;

private:
    SidebarViews *m_views;
    PickupControl *m_pickup;
};
