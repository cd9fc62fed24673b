#pragma once

#include <QList>
#include <QObject>

class SidebarViews;

// The two lists kept in record 2, shown in the bookmark list in place of a category: the recent
// visits ("最近访问", opened with "..." 透明标签2) and the new items ("新", opened with the count
// 添加标签). Opening either from a category pushes that category onto the path list, so a click on
// it there returns to the same page and row; switching between the two views leaves the path alone.
class TemporaryViews : public QObject
{
    Q_OBJECT
public:
    explicit TemporaryViews(SidebarViews *views);

    // CurrentCategory becomes -1; rows from record 2's d, newest first, without the sentinel.
    void ShowRecentVisits();
    // CurrentCategory becomes 2; rows from record 2's b, all at once, in record 2's icon mode.
    // Nothing happens while the new-items view is already shown.
    void ShowNewItems();

private:
    // Leaves the list shown for a temporary view: a category's position is noted in its record
    // (memory only) and the category becomes the last path row.
    void leaveShownList();
    void fillRows(const QList<int> &numbers);
    void showView(const QString &title, int total, int category);

    SidebarViews *m_views;
};
