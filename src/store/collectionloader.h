#pragma once

#include "store/entrytable.h"
#include "store/fieldvalue.h"
#include "store/recorddatabase.h"

#include <QList>
#include <QString>

#include <functional>

// Reads every record of the collection database, in record order, into an EntryTable.
class CollectionLoader
{
public:
    // Called every `progressEvery` records and after the last one with (records read, record count).
    using Progress = std::function<void(int done, int total)>;

    // Converts a stored numeric value to a 32-bit field: integers keep their low 32 bits,
    // reals are cut toward zero. False for a value that is not numeric.
    static bool toInt32(const FieldValue &value, qint32 *out);
    // Stores a value read from a field in the member that holds it; false when its type does not fit.
    static bool fill(EntryRecord *r, Field field, const FieldValue &value);

    bool load(const RecordDatabase &db, EntryTable *table, const Progress &progress = {}, int progressEvery = 4096);
    // Reads only the given fields of every record through RecordDatabase::scanFields(), so without
    // the records' checksums; the other members stay blank. For a command that looks at a few fields
    // of every record and shows none of them whole.
    bool loadFields(const RecordDatabase &db, const QList<Field> &fields, EntryTable *table);
    // The same over the records a filter lets through (RecordDatabase::ScanFilter, with `field` a
    // Field); every other record is in the table as a blank one.
    bool loadFields(const RecordDatabase &db, const QList<Field> &fields, const RecordDatabase::ScanFilter &filter,
                    EntryTable *table);
    // Only the records the filter lets through, in record order, each with its number and handed to
    // take as it is read: for a command that looks at a few records of a large collection and has no
    // use for a table of them all.
    bool scanRows(const RecordDatabase &db, const QList<Field> &fields, const RecordDatabase::ScanFilter &filter,
                  const std::function<void(EntryRecord &&)> &take);

    // Records picked up and not yet put down when the program last ran.
    const QList<int> &heldRecords() const { return m_held; }
    QString errorString() const { return m_error; }

private:
    // The position of each field among the file's declared fields; false when one is missing.
    bool findColumns(const RecordDatabase &db, const QList<Field> &fields, QList<int> *columns);

    QList<int> m_held;
    QString m_error;
};
