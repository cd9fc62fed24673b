#pragma once

// Arithmetic of the sidebar's lists: pages of the bookmark list and the vertical positions that
// follow from the head area, the path rows and the row height. No widgets here.
namespace Paging {

inline constexpr int PageSize = 500;
inline constexpr int HeadHeight = 160; // height of the head area; base of every vertical position
inline constexpr int PathRowHeight = 21;
inline constexpr int CategoryBarHeight = 42;
inline constexpr int LargeRowHeight = 45;
inline constexpr int SmallRowHeight = 27;

// One page of a list of `total` entries. A page beyond the end (a remembered position left behind by
// deletions) has no rows but still leads back through hasPrevious.
struct Page
{
    int index = 0; // CurrentPage
    int total = 0;
    int first = 0; // index (from 0) of the page's first entry in the whole list
    int rows = 0;  // entries on this page
    bool hasPrevious = false;
    bool hasNext = false;

    bool operator==(const Page &) const = default;
};

// Page `index` (from 0) of a list of `total` entries; a negative index counts as 0.
Page page(int total, int index);
// The page that holds the remembered position h (h is taken as 0 when negative).
Page pageOf(int total, int h);
// The scroll position of h on its page.
int positionOnPage(int h);
// A list position counted over all pages: what a category remembers in its h.
int remembered(int pageIndex, int scrollPosition);
// The page the previous-page label leads to: one page back, but never past the last page that holds
// entries, so an empty page beyond the end leads straight back to the entries.
int previousPageIndex(int total, int index);

// The bookmark list is as tall as its rows plus its 1-pixel border above and below.
int listHeight(int rows, int rowHeight);
// The top of the bookmark list for `pathRows` rows in the path list, scrolled to `position`: one pixel
// above the bookmark area at position 0, moved up one row per step.
int listTop(int pathRows, int position, int rowHeight);
// Path rows shown, read back from the top of the category bar.
int pathRowsFromBarTop(int categoryBarTop);
// Tops that follow the path list: the category bar and the bookmark area.
int categoryBarTop(int pathRows);
int bookmarkAreaTop(int pathRows);

// The row (from 0) under a pointer at y inside the bookmark area, whose top is areaTop, with the
// list's top at listTop; the row may lie past the last row.
int hoverRow(int y, int rowHeight, int areaTop, int listTop);
// The top of the hover pointer over the row slot under y.
int hoverPointerTop(int y, int rowHeight, int areaTop);
// The insertion line in pick-up mode: on the upper edge of the hovered row when the pointer is in its
// first 23 pixels, otherwise on its lower edge.
int insertionLineTop(int y, int rowHeight, int areaTop);
// The pick-up popup's height: its rows plus 3 while entries are held, one row otherwise.
int popupHeight(bool pending, int rows, int rowHeight);

// The path row (from 0) under a pointer at y inside the path hover area, and the top of the path
// pointer over it.
int pathRowAt(int y);
int pathPointerTop(int row);

} // namespace Paging
