#include "edit/freerecords.h"

#include "store/collectionwriter.h"
#include "store/recordlists.h"

namespace FreeRecords {

int findFirst(const EntryTable &table)
{
    for (int n = 3; n <= table.count(); ++n) {
        if (table.at(n).m)
            return n;
    }
    return 0;
}

bool release(CollectionWriter &writer, int n)
{
    if (n <= 2 || !writer.table().contains(n))
        return false;
    for (Field f : {Field::a, Field::b, Field::c, Field::d, Field::e, Field::f}) {
        if (!writer.setText(n, f, QByteArray()))
            return false;
    }
    if (!writer.setInt(n, Field::g, 0) || !writer.setInt(n, Field::h, 0) || !writer.setBool(n, Field::m, true))
        return false;
    writer.setNumberInMemory(n, 0);
    return true;
}

QByteArray purgeRecent(const EntryTable &table, const QByteArray &starList)
{
    QByteArray kept;
    for (int n : RecordLists::recentNumbers(starList)) {
        if (table.contains(n) && !table.at(n).m)
            kept += QByteArray::number(n) + '*';
    }
    return kept + "0*";
}

bool purgeVisitLists(CollectionWriter &writer)
{
    const EntryTable &table = writer.table();
    const QByteArray recent = purgeRecent(table, table.at(2).d);
    if (recent != table.at(2).d && !writer.setText(2, Field::d, recent))
        return false;
    if (table.at(2).c.isEmpty())
        return true;
    const QByteArray snapshot = purgeRecent(table, table.at(2).c);
    return snapshot == table.at(2).c || writer.setText(2, Field::c, snapshot);
}

bool forgetVisits(CollectionWriter &writer, int n)
{
    const EntryRecord &holder = writer.table().at(2);
    if (!writer.setText(2, Field::d, RecordLists::starRemove(holder.d, n)))
        return false;
    return holder.c.isEmpty() || writer.setText(2, Field::c, RecordLists::starRemove(holder.c, n));
}

} // namespace FreeRecords
