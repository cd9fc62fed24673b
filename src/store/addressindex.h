#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVarLengthArray>

#include <vector>

class EntryTable;
struct EntryRecord;

// The bookmarks of the collection by address, so that "is this address already kept?" costs one hash
// lookup. Addresses are compared in their normal form (normalise): two spellings of the same page
// fall together. Free and picked-up records and categories are never listed. Built once from the
// table; CollectionWriter keeps it in step with every change after that.
class AddressIndex
{
public:
    // One address kept more than once: its normal form and the record numbers, lowest first.
    struct Group
    {
        QByteArray address;
        QList<int> records;
    };

    // The form in which addresses are compared. For an address with an authority ("scheme://host..."):
    // scheme and host in lower case, the port dropped when it is the scheme's default (80 for http,
    // 443 for https) or empty, "/" for an empty path, the fragment dropped. Surrounding white space is
    // dropped from every address. Anything else (a file path, "mailto:...") only has its scheme, if
    // any, in lower case. Returns the very same bytes when nothing changes, so an index of addresses
    // that are already normal shares them with the records.
    static QByteArray normalise(const QByteArray &address);
    // Whether record n of the table is a bookmark that counts: from record 3 on, not free, not held
    // in the pick-up popup, with a non-empty address.
    static bool counts(const EntryTable &table, int n);

    void build(const EntryTable &table);
    // Takes record n again as the table now holds it (a changed address, freed, picked up or put down).
    void refresh(const EntryTable &table, int n);
    // Forgets every record above count (a table cut back after a failed batch).
    void truncate(int count);

    // The bookmarks holding the address, lowest record number first; empty when none does.
    QList<int> holders(const QByteArray &address) const;
    // The lowest-numbered bookmark holding the address, or 0.
    int firstHolder(const QByteArray &address) const;
    // Every address held by two or more bookmarks: largest groups first, then by first record.
    QList<Group> groups() const;

    int addressCount() const { return int(m_holders.size()); }

private:
    using Holders = QVarLengthArray<int, 2>;
    void insert(int n, const QByteArray &key);
    void remove(int n);

    QHash<QByteArray, Holders> m_holders;
    // The key each record is filed under (empty when it is not filed), indexed by record number.
    std::vector<QByteArray> m_keyOf;
};
