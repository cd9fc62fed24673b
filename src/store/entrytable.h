#pragma once

#include "store/entryrecord.h"

#include <vector>

// The in-memory collection: element N mirrors record N of the collection database (N from 1).
// Read access is open to every part of the program; changes go through CollectionWriter only.
class EntryTable
{
public:
    int count() const { return int(m_records.size()); }
    bool contains(int n) const { return n >= 1 && n <= count(); }
    const EntryRecord &at(int n) const { return m_records[size_t(n - 1)]; }
    const EntryRecord &operator[](int n) const { return at(n); }

    auto begin() const { return m_records.begin(); }
    auto end() const { return m_records.end(); }

private:
    friend class CollectionWriter;
    friend class CollectionLoader;
    EntryRecord &mutableAt(int n) { return m_records[size_t(n - 1)]; }
    std::vector<EntryRecord> m_records;
};
