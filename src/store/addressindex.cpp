#include "store/addressindex.h"

#include "store/entryrecord.h"
#include "store/entrytable.h"

#include <algorithm>
#include <cctype>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of a URI scheme at the start of s ("http" in "http://..."), or 0 when there is none.
qsizetype schemeLength(QByteArrayView s)
{
    if (s.isEmpty() || !isAlpha(s[0]))
        return 0;
    for (qsizetype i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == ':')
            return i;
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

// True when the port is empty or names the scheme's default port (leading zeros allowed).
bool isDefaultPort(QByteArrayView scheme, QByteArrayView port)
{
    if (port.isEmpty())
        return true;
    int value = 0;
    for (char c : port) {
        if (!isDigit(c) || value > 65535)
            return false;
        value = value * 10 + (c - '0');
    }
    const auto is = [scheme](const char *name) {
        return qstrnicmp(scheme.data(), scheme.size(), name, qsizetype(qstrlen(name))) == 0;
    };
    return (is("http") && value == 80) || (is("https") && value == 443);
}

QByteArray lower(QByteArrayView s)
{
    return s.toByteArray().toLower();
}

// scheme://[userinfo@]host[:port][/path][?query][#fragment], with s (address without surrounding
// white space) starting at the scheme.
QByteArray normaliseHierarchical(const QByteArray &address, QByteArrayView s, qsizetype schemeEnd)
{
    const QByteArrayView scheme = s.first(schemeEnd);
    const qsizetype authorityBegin = schemeEnd + 3;
    qsizetype authorityEnd = authorityBegin;
    while (authorityEnd < s.size() && s[authorityEnd] != '/' && s[authorityEnd] != '?' && s[authorityEnd] != '#')
        ++authorityEnd;
    const QByteArrayView authority = s.sliced(authorityBegin, authorityEnd - authorityBegin);
    const qsizetype at = authority.lastIndexOf('@');
    const QByteArrayView userinfo = authority.first(at + 1); // with its "@"
    QByteArrayView hostPort = authority.sliced(at + 1);
    // A bracketed IPv6 host holds colons of its own; the port's colon comes after the bracket.
    const qsizetype bracket = hostPort.startsWith('[') ? hostPort.indexOf(']') : -1;
    const qsizetype colon = hostPort.indexOf(':', std::max<qsizetype>(bracket, 0));
    const QByteArrayView host = colon < 0 ? hostPort : hostPort.first(colon);
    const QByteArrayView port = colon < 0 ? QByteArrayView() : hostPort.sliced(colon + 1);

    QByteArrayView rest = s.sliced(authorityEnd);
    const qsizetype hash = rest.indexOf('#');
    if (hash >= 0)
        rest = rest.first(hash);

    // Most addresses are normal already; they are given back without building a copy.
    const auto hasUpper = [](QByteArrayView v) { return std::any_of(v.begin(), v.end(), isUpper); };
    const bool defaultPort = colon >= 0 && isDefaultPort(scheme, port);
    if (!hasUpper(scheme) && !hasUpper(host) && !defaultPort && hash < 0 && !rest.isEmpty() && !rest.startsWith('?'))
        return s.size() == address.size() ? address : s.toByteArray();

    QByteArray out;
    out.reserve(s.size() + 1);
    out += lower(scheme);
    out += "://";
    out += userinfo;
    out += lower(host);
    if (colon >= 0 && !defaultPort) {
        out += ':';
        out += port;
    }
    if (rest.isEmpty() || rest.startsWith('?'))
        out += '/';
    out += rest;
    return out;
}

} // namespace

QByteArray AddressIndex::normalise(const QByteArray &address)
{
    qsizetype begin = 0;
    qsizetype end = address.size();
    while (begin < end && isBlank(address[begin]))
        ++begin;
    while (end > begin && isBlank(address[end - 1]))
        --end;
    const QByteArrayView s(address.constData() + begin, end - begin);
    const qsizetype schemeEnd = schemeLength(s);
    QByteArray out;
    if (schemeEnd > 0 && s.sliced(schemeEnd).startsWith("://")) {
        out = normaliseHierarchical(address, s, schemeEnd);
    } else {
        out = s.toByteArray();
        for (qsizetype i = 0; i < schemeEnd; ++i)
            out[i] = char(std::tolower(static_cast<unsigned char>(out[i])));
    }
    return out == address ? address : out;
}

bool AddressIndex::counts(const EntryTable &table, int n)
{
    if (n <= FixedRecords::Count || !table.contains(n))
        return false;
    const EntryRecord &r = table.at(n);
    return !r.isCategory() && !r.isFree && !r.pickedUp && !r.addressOrChildren.isEmpty();
}

void AddressIndex::build(const EntryTable &table)
{
    m_holders.clear();
    m_keyOf.assign(size_t(table.count()) + 1, QByteArray());
    m_holders.reserve(table.count());
    for (int n = FixedRecords::Count + 1; n <= table.count(); ++n) {
        if (!counts(table, n))
            continue;
        const QByteArray key = normalise(table.at(n).addressOrChildren);
        if (!key.isEmpty())
            insert(n, key);
    }
}

void AddressIndex::refresh(const EntryTable &table, int n)
{
    if (n < 1)
        return;
    if (size_t(n) >= m_keyOf.size())
        m_keyOf.resize(size_t(n) + 1);
    const QByteArray key = counts(table, n) ? normalise(table.at(n).addressOrChildren) : QByteArray();
    if (key == m_keyOf[size_t(n)])
        return;
    remove(n);
    if (!key.isEmpty())
        insert(n, key);
}

void AddressIndex::truncate(int count)
{
    for (size_t n = size_t(std::max(count, 0)) + 1; n < m_keyOf.size(); ++n)
        remove(int(n));
    if (m_keyOf.size() > size_t(std::max(count, 0)) + 1)
        m_keyOf.resize(size_t(std::max(count, 0)) + 1);
}

void AddressIndex::insert(int n, const QByteArray &key)
{
    Holders &list = m_holders[key];
    list.insert(std::lower_bound(list.begin(), list.end(), n), n);
    m_keyOf[size_t(n)] = key;
}

void AddressIndex::remove(int n)
{
    QByteArray &key = m_keyOf[size_t(n)];
    if (key.isEmpty())
        return;
    const auto it = m_holders.find(key);
    if (it != m_holders.end()) {
        Holders &list = it.value();
        list.removeAll(n);
        if (list.isEmpty())
            m_holders.erase(it);
    }
    key = QByteArray();
}

QList<int> AddressIndex::holders(const QByteArray &address) const
{
    const auto it = m_holders.constFind(normalise(address));
    if (it == m_holders.cend())
        return {};
    return QList<int>(it->begin(), it->end());
}

int AddressIndex::firstHolder(const QByteArray &address) const
{
    const auto it = m_holders.constFind(normalise(address));
    return it == m_holders.cend() ? 0 : it->front();
}

QList<AddressIndex::Group> AddressIndex::groups() const
{
    QList<Group> out;
    for (auto it = m_holders.cbegin(); it != m_holders.cend(); ++it) {
        if (it->size() > 1)
            out.append({it.key(), QList<int>(it->begin(), it->end())});
    }
    std::sort(out.begin(), out.end(), [](const Group &a, const Group &b) {
        if (a.records.size() != b.records.size())
            return a.records.size() > b.records.size();
        return a.records.front() < b.records.front();
    });
    return out;
}
