#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>

// The state that the panels of the sidebar share on the user-interface thread.
struct SessionState
{
    // The record shown: a category, -1 in the recent-visits and search views, 2 in the new-items view.
    int CurrentCategory = 1;
    // The real category opened last; temporary views leave it unchanged.
    int OpenCategory = 1;
    QByteArray CurrentPath = "1@";
    int CurrentPage = 0;
    int RowHeight = 45;
    // The shown list's numbers, in display order (the current category's children or a view's entries).
    QList<int> CurrentChildren;
    int HoverRow = 0;
    bool PickupPending = false;
    // The password that opened the collection; kept in memory only, never written or shown.
    QByteArray CurrentPassword;
    QSize ScreenSize;
};
