#pragma once

#include <QList>

class EntryTable;

// The rules around moving entries that need no widget: which rows may be picked up, which row the
// insertion line marks, the entry the held ones go before, and where they may not go.
namespace PutDownRules {

// The row (from 0, on the page shown) whose upper edge the insertion line marks: the insert label's
// top against the list's top, which lies above the visible area by the scroll offset.
int markedRow(int insertLabelTop, int listTop, int rowHeight);
// The entry the held ones go before: the record of the marked row, else of the row after it; 0 (at
// the end) when neither row names a record.
int anchor(const QList<int> &rowNumbers, int markedRow);
// An existing record in use and not already held, other than the root and record 2.
bool canPickUp(const EntryTable &table, int n);
// True when `category` is one of the held records or lies inside one: held categories put down there
// would hang below themselves, cut off from the root with everything inside them.
bool insideHeld(const EntryTable &table, int category, const QList<int> &held);

} // namespace PutDownRules
