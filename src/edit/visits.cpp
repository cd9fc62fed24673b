#include "edit/visits.h"
#include "store/entryrecord.h"

#include "store/collectionwriter.h"
#include "store/recorddatabase.h"
#include "store/recordlists.h"

bool recordVisit(CollectionWriter &writer, int n)
{
    const QByteArray updated = RecordLists::starVisit(writer.table().at(FixedRecords::NewItems).searchKey, n);
    if (!writer.setText(FixedRecords::NewItems, Field::SearchKey, updated))
        return false;
    const FieldValue stored = writer.database().read(FixedRecords::NewItems, fieldName(Field::SearchKey));
    if (stored.type() == FieldValue::Type::Text && stored.data() != updated)
        return writer.setText(FixedRecords::NewItems, Field::SearchKey, stored.data());
    return true;
}
