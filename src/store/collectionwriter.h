#pragma once

#include "store/entrytable.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

#include "store/recorddatabase.h"

class AddressIndex;

// The single writer of the collection: every change reaches the database record and the EntryTable
// element of the same number together. The database is written first, so a failed write leaves
// memory as it was and is reported.
class CollectionWriter
{
public:
    CollectionWriter(RecordDatabase &db, EntryTable &table);

    bool setText(int n, Field field, const QByteArray &value);
    bool setInt(int n, Field field, qint32 value);
    bool setBool(int n, Field field, bool value);
    // Remembers a value in memory only (a position noted while a temporary view is shown).
    void setIntInMemory(int n, Field field, qint32 value);
    // Sets the record-number member, which has no database field: 0 when the record is freed, its own
    // number when it is reused. A running batch restores it like any other member.
    void setNumberInMemory(int n, qint32 number);

    // Appends a blank record to the database and the table; returns its number, or 0 on failure.
    int appendBlank();

    // Groups changes into one database transaction. Unless commit() succeeds, the database rolls back
    // and every record the batch touched is restored in memory, so memory never runs ahead of the file.
    class Batch
    {
    public:
        explicit Batch(CollectionWriter &writer);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
        bool commit();

    private:
        CollectionWriter &m_writer;
        std::unique_ptr<RecordDatabase::Transaction> m_transaction;
        bool m_outer = false;
        bool m_done = false;
    };

    // Told whether each change reached the file: every write outside a batch, every write that fails
    // inside one, and the commit of the outermost batch. Refusals that never reach the database (a
    // missing record, a wrong field type) are not told. The sidebar shows a failed save with it until a
    // later one succeeds.
    using OutcomeListener = std::function<void(bool written, const QString &error)>;
    void setOutcomeListener(OutcomeListener listener) { m_listener = std::move(listener); }

    // Keeps index in step with every change from now on (null: none). The index must have been built
    // from this writer's table.
    void setAddressIndex(AddressIndex *index) { m_addresses = index; }

    static QByteArray name(Field field);
    QString errorString() const { return m_error; }
    RecordDatabase &database() { return m_db; }
    const EntryTable &table() const { return m_table; }

private:
    bool check(int n, Field field, const char *kind);
    void remember(int n);
    // Tells the address index that record n changed in a way that may file it elsewhere.
    void touched(int n, Field field);
    // Records a database outcome: the error on failure, and tells the listener.
    bool written(bool ok);

    // The records a running batch has changed, as they were before it, and the table's size then.
    bool m_batching = false;
    QHash<int, EntryRecord> m_saved;
    int m_countBeforeBatch = 0;

    RecordDatabase &m_db;
    EntryTable &m_table;
    QString m_error;
    OutcomeListener m_listener;
    AddressIndex *m_addresses = nullptr;
};
