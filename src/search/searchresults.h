#pragma once

#include <QByteArray>
#include <QList>

// Search results shown through the bookmark list's pages, 500 rows a page.
namespace SearchResults {

inline constexpr int PageSize = 500;

// The results in the form of a category's children split at "u": an empty first entry, then each
// record number as decimal text, so that entry k + 1 is the k-th result.
QList<QByteArray> Children(const QList<int> &results);

// The part of a result list that one page shows.
struct Page
{
    int firstIndex = 0; // index (from 0) into the result list of the page's first row
    int rows = 0;       // rows on the page
    bool hasPrevious = false;
    bool hasNext = false;
};

// Page number page (from 0) of total results; a page beyond the end holds no rows.
Page PageAt(int total, int page);

} // namespace SearchResults
