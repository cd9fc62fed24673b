#pragma once

#include "store/collectionloader.h"
#include "store/entrytable.h"
#include "store/recorddatabase.h"

#include <QCryptographicHash>
#include <QString>

// One digest of every stored field of every record, in the form the collection keeps on disk. The
// kill driver prints it after each acknowledged change from its memory; the harness computes it from
// the file left behind, so "this is exactly the state after change k" is one comparison.
inline QByteArray tableDigest(const EntryTable &table)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int n = 1; n <= table.count(); ++n) {
        const EntryRecord &r = table.at(n);
        hash.addData(QByteArray::number(n) + ':');
        for (int f = 0; f < FieldCount; ++f) {
            const FieldValue value = storedValue(r, Field(f));
            if (value.type() == FieldValue::Type::Text)
                hash.addData(QByteArray::number(value.data().size()) + ':' + value.data());
            else if (value.type() == FieldValue::Type::Integer)
                hash.addData(QByteArray::number(value.toInteger()) + ',');
            else
                hash.addData(value.toLogical() ? "T" : "F");
        }
    }
    return hash.result().toHex();
}

// The digest of the collection in file path, read as the program reads it; empty with *error on failure.
inline QByteArray fileDigest(const QString &path, const QByteArray &password, QString *error)
{
    RecordDatabase db;
    EntryTable table;
    CollectionLoader loader;
    if (!db.open(path, password, RecordDatabase::Access::ReadOnly)) {
        *error = db.errorString();
        return {};
    }
    if (!loader.load(db, &table)) {
        *error = loader.errorString();
        return {};
    }
    return tableDigest(table);
}
