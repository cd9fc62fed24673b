#include "store/consistency.h"

#include "store/recordlists.h"

#include <QHash>

namespace {

class Checker
{
public:
    Checker(const EntryTable &table, QStringList *problems) : m_table(table), m_problems(problems) {}

    void checkHolder(int holder)
    {
        const EntryRecord &h = m_table.at(holder);
        // A child's e is the path from the root down to its holder, inclusive.
        const QByteArray pathToHolder = holder == 1 ? QByteArray("1@") : h.e + QByteArray::number(holder) + '@';
        for (int child : RecordLists::childNumbers(h.b)) {
            if (!exists(child, QStringLiteral("record %1's list").arg(holder)))
                continue;
            if (m_holderOf.contains(child)) {
                report(QStringLiteral("record %1 is listed by both %2 and %3").arg(child).arg(m_holderOf[child]).arg(holder));
                continue;
            }
            m_holderOf.insert(child, holder);
            const EntryRecord &c = m_table.at(child);
            if (c.m)
                report(QStringLiteral("record %1's list names the free record %2").arg(holder).arg(child));
            if (c.g != holder)
                report(QStringLiteral("record %1 has g = %2 but is listed by %3").arg(child).arg(c.g).arg(holder));
            if (holder != 2 && c.e != pathToHolder)
                report(QStringLiteral("record %1 has e = \"%2\" where its place gives \"%3\"")
                           .arg(child)
                           .arg(QString::fromUtf8(c.e), QString::fromUtf8(pathToHolder)));
        }
    }

    bool exists(int n, const QString &where)
    {
        if (m_table.contains(n))
            return true;
        report(QStringLiteral("%1 names record %2, which does not exist").arg(where).arg(n));
        return false;
    }

    void report(const QString &problem) { m_problems->append(problem); }

private:
    const EntryTable &m_table;
    QStringList *m_problems;
    QHash<int, int> m_holderOf;
};

} // namespace

QStringList checkConsistency(const EntryTable &table, int largeIcons, int smallIcons)
{
    QStringList problems;
    if (table.count() < 2) {
        problems.append(QStringLiteral("the collection lacks its two fixed records"));
        return problems;
    }
    Checker checker(table, &problems);
    for (int n = 1; n <= table.count(); ++n) {
        const EntryRecord &r = table.at(n);
        if (n != 2 && r.j == 0 && !r.m)
            checker.checkHolder(n);
    }
    checker.checkHolder(2);
    for (int n : RecordLists::recentNumbers(table.at(2).d))
        checker.exists(n, QStringLiteral("the recent-visits list"));
    for (int n : RecordLists::pathNumbers(table.at(1).e))
        checker.exists(n, QStringLiteral("the navigation path"));

    if (largeIcons != smallIcons)
        problems.append(QStringLiteral("the icon lists differ in length: %1 large, %2 small").arg(largeIcons).arg(smallIcons));
    for (int n = 1; n <= table.count(); ++n) {
        const int j = table.at(n).j;
        if (j < 0 || j >= largeIcons || j >= smallIcons)
            problems.append(QStringLiteral("record %1 has image index %2, which the icon lists lack").arg(n).arg(j));
    }
    return problems;
}
