#include "views/paging.h"

#include <algorithm>

namespace Paging {

namespace {
// Floor division for a pointer above the area (negative y).
int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
} // namespace

Page page(int total, int index)
{
    Page p;
    p.total = std::max(0, total);
    p.index = std::max(0, index);
    p.first = p.index * PageSize;
    p.rows = std::clamp(p.total - p.first, 0, PageSize);
    p.hasPrevious = p.index != 0;
    p.hasNext = p.total > (p.index + 1) * PageSize;
    return p;
}

Page pageOf(int total, int h)
{
    return page(total, std::max(0, h) / PageSize);
}

int positionOnPage(int h)
{
    return std::max(0, h) % PageSize;
}

int remembered(int pageIndex, int scrollPosition)
{
    return scrollPosition + pageIndex * PageSize;
}

int previousPageIndex(int total, int index)
{
    const int lastWithEntries = total > 0 ? (total - 1) / PageSize : 0;
    return std::max(0, std::min(index - 1, lastWithEntries));
}

int listHeight(int rows, int rowHeight)
{
    return rows * rowHeight + 2;
}

int listTop(int pathRows, int position, int rowHeight)
{
    return HeadHeight + PathRowHeight * pathRows + CategoryBarHeight - 1 - position * rowHeight;
}

int pathRowsFromBarTop(int categoryBarTop)
{
    return (categoryBarTop - HeadHeight) / PathRowHeight;
}

int categoryBarTop(int pathRows)
{
    return HeadHeight + PathRowHeight * pathRows;
}

int bookmarkAreaTop(int pathRows)
{
    return categoryBarTop(pathRows) + CategoryBarHeight;
}

int hoverRow(int y, int rowHeight, int areaTop, int listTop)
{
    return floorDiv(y, rowHeight) + (areaTop - listTop) / rowHeight;
}

int hoverPointerTop(int y, int rowHeight, int areaTop)
{
    return areaTop + floorDiv(y, rowHeight) * rowHeight + 1;
}

int insertionLineTop(int y, int rowHeight, int areaTop)
{
    const int slot = floorDiv(y, rowHeight);
    const int upper = slot * rowHeight;
    return y - upper < 23 ? areaTop + upper : areaTop + rowHeight * (slot + 1);
}

int popupHeight(bool pending, int rows, int rowHeight)
{
    return pending ? rowHeight * rows + 3 : rowHeight;
}

int pathRowAt(int y)
{
    return floorDiv(y, PathRowHeight);
}

int pathPointerTop(int row)
{
    return row * PathRowHeight + HeadHeight;
}

} // namespace Paging
