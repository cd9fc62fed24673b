#include "edit/liveentries.h"
#include "store/entryrecord.h"

#include "store/collectionwriter.h"
#include "store/recordlists.h"

namespace LiveEntries {

bool isBookmark(const EntryTable &table, int n)
{
    return n > FixedRecords::Count && table.contains(n) && !table.at(n).isFree && !table.at(n).isCategory();
}

bool isCategory(const EntryTable &table, int n)
{
    return n != FixedRecords::NewItems && table.contains(n) && !table.at(n).isFree && table.at(n).isCategory();
}

bool detachFromHolder(CollectionWriter &writer, int n)
{
    const EntryTable &table = writer.table();
    const int holder = table.at(n).parent;
    return !table.contains(holder) || writer.setText(holder, Field::AddressOrChildren,
                                                     RecordLists::uRemove(table.at(holder).addressOrChildren, n));
}

} // namespace LiveEntries
