#include "search/searchresults.h"

#include <algorithm>

namespace SearchResults {

QList<QByteArray> Children(const QList<int> &results)
{
    QList<QByteArray> children;
    children.reserve(results.size() + 1);
    children.append(QByteArray());
    for (const int number : results)
        children.append(QByteArray::number(number));
    return children;
}

Page PageAt(int total, int page)
{
    Page shown;
    shown.firstIndex = page * PageSize;
    shown.rows = std::clamp(total - shown.firstIndex, 0, PageSize);
    shown.hasPrevious = page > 0;
    shown.hasNext = total > (page + 1) * PageSize;
    return shown;
}

} // namespace SearchResults
