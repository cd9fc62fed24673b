#pragma once

#include <QObject>

class Collection;
class PickupPopup;
class QTimer;
class SidebarViews;
struct SessionState;

// Moving entries in two steps on the screen: picking up the hovered row (or a record listed nowhere,
// such as a new category) into the pick-up popup, and putting every held entry down at the insertion
// line of the category shown. The records change through Pickup::, one batch per step; this class
// keeps the list, the popup, the insertion line and its blink timer in step with them.
class PickupControl : public QObject
{
    Q_OBJECT
public:
    // The insertion line blinks at this period while entries are held.
    static constexpr int BlinkPeriodMs = 500;

    PickupControl(SidebarViews *views, QTimer *blinkTimer);

    // Right click on the title of row HoverRow: the entry leaves its list and joins the popup.
    // Nothing happens past the last row, or for an entry that cannot be held.
    void pickUpHoverRow();
    // The popup side of a pick-up whose records are already written (record n held, and on the first
    // pick-up the recent-visits snapshot taken): n's row in the popup and, when first, pick-up mode.
    void showPickedUp(int n, bool first);
    // Left click on the popup or on 插入标签: the held entries go, in pick-up order, into the
    // category shown before the row the insertion line marks. Ignored unless entries are held and a
    // category is shown.
    void putDown();

Q_SIGNALS:
    // A record could not be written; the text names the record and the reason.
    void writeFailed(const QString &message);

private:
    SessionState &state() const;
    Collection *collection() const;
    PickupPopup *popup() const;
    bool canPutDownInto(int category) const;
    int anchorAtLine() const;
    void showPutDown(int category, int position);
    void leavePickupMode();

    SidebarViews *m_views;
    QTimer *m_blinkTimer;
};
