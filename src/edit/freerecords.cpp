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
    // The table mirrors the file, so a field that already holds its freed value needs no write; this
    // spares a third of the writes when a large category is deleted with its contents.
    const EntryRecord &r = writer.table().at(n);
    const QByteArray EntryRecord::*texts[] = {&EntryRecord::a, &EntryRecord::b, &EntryRecord::c,
                                              &EntryRecord::d, &EntryRecord::e, &EntryRecord::f};
    const Field textFields[] = {Field::a, Field::b, Field::c, Field::d, Field::e, Field::f};
    for (int i = 0; i < 6; ++i) {
        if (!(r.*texts[i]).isEmpty() && !writer.setText(n, textFields[i], QByteArray()))
            return false;
    }
    if ((r.g != 0 && !writer.setInt(n, Field::g, 0)) || (r.h != 0 && !writer.setInt(n, Field::h, 0)) ||
        (!r.m && !writer.setBool(n, Field::m, true)))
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
