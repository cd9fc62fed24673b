#include "search/searchmatch.h"

#include "store/entrytable.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::array<unsigned char, 256> makeFoldTable()
{
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[size_t(byte)] = (byte >= 'A' && byte <= 'Z') ? (byte | 0x20) : byte;
    return table;
}

constexpr std::array<unsigned char, 256> kFold = makeFoldTable();

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// A query folded once, then looked for in many fields.
class FoldedQuery
{
public:
    explicit FoldedQuery(QByteArrayView query)
        : m_size(query.size())
    {
        m_folded.resize(m_size);
        for (qsizetype k = 0; k < m_size; ++k)
            m_folded[k] = kFold[static_cast<unsigned char>(query[k])];
        // A query that starts inside a character can only match inside one, which the rule forbids.
        m_usable = m_size > 0 && !isContinuation(m_folded[0]);
        m_firstIsLetter = m_usable && m_folded[0] >= 'a' && m_folded[0] <= 'z';
    }

    bool foundIn(QByteArrayView field) const
    {
        if (!m_usable || field.size() < m_size)
            return false;
        const auto *begin = reinterpret_cast<const unsigned char *>(field.data());
        const unsigned char *last = begin + (field.size() - m_size);
        return m_firstIsLetter ? scanLetter(begin, last) : scanExact(begin, last);
    }

private:
    // Candidate starts are found by the first byte; ASCII bytes and lead bytes are always
    // character boundaries, so no start needs a separate boundary test.
    bool scanLetter(const unsigned char *p, const unsigned char *last) const
    {
        // For a lowercase letter c, (byte | 0x20) == c holds exactly for c and its capital.
        const unsigned char first = m_folded[0];
        for (; p <= last; ++p) {
            if ((*p | 0x20) == first && restMatches(p))
                return true;
        }
        return false;
    }

    bool scanExact(const unsigned char *p, const unsigned char *last) const
    {
        const unsigned char first = m_folded[0];
        while (p <= last) {
            p = static_cast<const unsigned char *>(std::memchr(p, first, size_t(last - p) + 1));
            if (!p)
                return false;
            if (restMatches(p))
                return true;
            ++p;
        }
        return false;
    }

    bool restMatches(const unsigned char *p) const
    {
        for (qsizetype k = 1; k < m_size; ++k) {
            if (kFold[p[k]] != m_folded[k])
                return false;
        }
        return true;
    }

    std::vector<unsigned char> m_folded;
    qsizetype m_size;
    bool m_usable = false;
    bool m_firstIsLetter = false;
};

const QByteArray &searchedField(const EntryRecord &record, SearchMode mode, bool plain)
{
    if (mode == SearchMode::Address)
        return record.b;
    return plain ? record.d : record.a;
}

} // namespace

bool IsPlainQuery(QByteArrayView query)
{
    for (const char byte : query) {
        if (byte < 0x20 || byte > 0x7E)
            return false;
    }
    return true;
}

bool ContainsQuery(QByteArrayView field, QByteArrayView query)
{
    return FoldedQuery(query).foundIn(field);
}

QList<int> MatchEntries(std::span<const EntryRecord> records, QByteArrayView query, SearchMode mode,
                        int openCategory)
{
    // A plain query equals its own search key, so it is compared with the stored keys as it is.
    const bool plain = IsPlainQuery(query);
    const FoldedQuery folded(query);
    QList<int> categories;
    QList<int> bookmarks;
    const int count = int(records.size());
    for (int number = 3; number <= count; ++number) {
        const EntryRecord &record = records[size_t(number - 1)];
        // Free records stay out even when a title is left in them: a found one could be edited or
        // filed while the next addition still counts it as free and overwrites it.
        if (record.n || record.m || number == openCategory)
            continue;
        if (mode == SearchMode::Address && record.isCategory())
            continue;
        if (!folded.foundIn(searchedField(record, mode, plain)))
            continue;
        (record.isCategory() ? categories : bookmarks).append(number);
    }
    QList<int> results;
    results.reserve(categories.size() + bookmarks.size());
    for (auto it = categories.crbegin(); it != categories.crend(); ++it)
        results.append(*it);
    results.append(bookmarks);
    return results;
}

QList<int> MatchEntries(const EntryTable &table, QByteArrayView query, SearchMode mode, int openCategory)
{
    return MatchEntries(std::span<const EntryRecord>(table.begin(), table.end()), query, mode, openCategory);
}
