#pragma once

#include <QByteArray>

class CollectionWriter;
class EntryTable;

// Free records: a deleted bookmark or category keeps its record (and its image slot) and is handed to
// the next addition instead of growing the database.
namespace FreeRecords {

// The lowest-numbered free record (m true), or 0 when there is none. Records 1 and 2 are never handed
// out, whatever their flags say.
int findFirst(const EntryTable &table);

// Frees record n: a to f written empty, g and h 0, m true, and the record-number member 0 in memory.
// j stays (the slot remains tied to the record), as do i, k, n and o. Call inside a batch.
bool release(CollectionWriter &writer, int n);

// The "*"-list without the entries whose record is free or does not exist, closed by the sentinel "0*".
QByteArray purgeRecent(const EntryTable &table, const QByteArray &starList);

// Drops the entries of freed records from the recent-visits list (record 2's d) and from its pick-up
// snapshot (record 2's c, which the put-down copies back into d) when one is held.
bool purgeVisitLists(CollectionWriter &writer);
// Removes record n from the recent-visits list and from its pick-up snapshot when one is held.
bool forgetVisits(CollectionWriter &writer, int n);

} // namespace FreeRecords
