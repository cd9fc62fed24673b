#pragma once

class CollectionWriter;
class EntryTable;

// What the editors and the pick-up may act on, and the one way an entry leaves its holder's list.
namespace LiveEntries {

// Record n is a bookmark in use: in the table, not free, not a category and not a fixed record.
bool isBookmark(const EntryTable &table, int n);
// Record n is a category in use: in the table, not free, a category, and not the new-items record
// (whose list is filled by additions only). The root counts.
bool isCategory(const EntryTable &table, int n);

// Takes record n out of the "u"-list of its holder (its parent member). A holder that does not exist
// (a damaged parent number) has no list to change, which is not a failure. Call inside a batch.
bool detachFromHolder(CollectionWriter &writer, int n);

} // namespace LiveEntries
