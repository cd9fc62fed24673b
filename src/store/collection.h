#pragma once

#include "store/addressindex.h"
#include "store/collectionwriter.h"
#include "store/datafolder.h"
#include "store/entrytable.h"
#include "store/iconlists.h"
#include "store/recorddatabase.h"

#include <QList>

#include <functional>

// The open collection: its database, the in-memory table, the single writer and the icon lists.
class Collection
{
public:
    explicit Collection(const DataFolder &folder);

    const DataFolder &folder() const { return m_folder; }
    RecordDatabase &database() { return m_db; }
    const EntryTable &table() const { return m_table; }
    const EntryRecord &record(int n) const { return m_table.at(n); }
    CollectionWriter &writer() { return m_writer; }
    IconLists &icons() { return m_icons; }
    // The bookmarks by address, built at load and kept in step by the writer.
    const AddressIndex &addresses() const { return m_addresses; }

    // Opens the collection database; false with errorString() naming the file and the reason.
    bool open(const QByteArray &password);
    // Reads every record into the table and loads both icon lists; progress as CollectionLoader's.
    // False for a database that cannot be read or lacks its fixed records 1 and 2 (both categories),
    // with errorString() naming the file. Damaged icon lists do not fail the load: they stay absent
    // and iconsError() says why.
    bool load(const std::function<void(int, int)> &progress);
    QString iconsError() const { return m_iconsError; }
    // Records found picked up at load, in record order.
    const QList<int> &heldAtLoad() const { return m_heldAtLoad; }
    QString errorString() const { return m_error; }

private:
    DataFolder m_folder;
    RecordDatabase m_db;
    EntryTable m_table;
    CollectionWriter m_writer;
    IconLists m_icons;
    AddressIndex m_addresses;
    QList<int> m_heldAtLoad;
    QString m_error;
    QString m_iconsError;
};
