#pragma once

#include <algorithm>

// What the two editor panels need from the rest of the sidebar: the bookmark list they change, the
// pick-up popup a new category goes to, and the geometry they are placed by. The window implements
// it over the list views; tests use a recording fake. Rows are named by record number, not by row
// index, so a list that changed while an editor was open is never edited at the wrong row.
class EditorHost
{
public:
    // Where the panels go: the height of the head area 外形框1, the top of the path list 分类列表框
    // and the top of the bottom bar 底边栏, in window coordinates.
    struct Frame
    {
        int logoHeight = 0;
        int pathListTop = 0;
        int bottomBarTop = 0;
    };

    virtual ~EditorHost() = default;

    virtual Frame panelFrame() const = 0;
    // Record n's title or picture changed: the rows showing it take them again.
    virtual void redrawRow(int n) = 0;
    // Record n left the list shown: its row goes, the list becomes one RowHeight shorter and the total
    // on 总数标签 one less. Nothing happens when no row shows n.
    virtual void removeRow(int n) = 0;
    // The new-items view is shown and bookmark n was added: a row for n at the top, the list one
    // RowHeight taller, the scroll range and the total one more.
    virtual void insertRowAtTop(int n) = 0;
    // ShowNewCount: the number of entries in the new-items list.
    virtual void showNewCount() = 0;
    // FitBookmarkList.
    virtual void fitList() = 0;
    // Record n, listed nowhere, has been picked up on the records' side (n true, snapshot taken when
    // first): the popup side of a pick-up — its row in PickupPopup and, when first, PickupPending set,
    // the popup shown at the pointer and the insertion line blinking.
    virtual void showPickedUp(int n, bool first) = 0;
};

// Placement shared by both editor panels: the panel from the bottom of the head area down to just
// above the bottom bar, and the inner box a tenth of the way down.
struct PanelPlacement
{
    int top = 0;
    int height = 0;
    int innerTop = 0;

    static PanelPlacement of(const EditorHost::Frame &frame)
    {
        PanelPlacement p;
        p.top = frame.logoHeight;
        p.height = std::max(0, frame.bottomBarTop - frame.pathListTop - 2);
        p.innerTop = p.height / 10;
        return p;
    }
};
