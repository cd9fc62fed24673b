#include "edit/visits.h"

#include "store/collectionwriter.h"
#include "store/recorddatabase.h"
#include "store/recordlists.h"

bool recordVisit(CollectionWriter &writer, int n)
{
    const QByteArray updated = RecordLists::starVisit(writer.table().at(2).searchKey, n);
    if (!writer.setText(2, Field::SearchKey, updated))
        return false;
    const FieldValue stored = writer.database().read(2, "d");
    if (stored.type() == FieldValue::Type::Text && stored.data() != updated)
        return writer.setText(2, Field::SearchKey, stored.data());
    return true;
}
