#include "store/recordlists.h"

namespace RecordLists {

QList<QByteArray> split(const QByteArray &list, char sep)
{
    QList<QByteArray> pieces = list.split(sep);
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

static QList<int> numbersOf(const QByteArray &list, char sep, qsizetype skipFirst)
{
    QList<int> out;
    const QList<QByteArray> pieces = split(list, sep);
    out.reserve(pieces.size());
    for (qsizetype i = skipFirst; i < pieces.size(); ++i)
        out.append(pieces[i].toInt());
    return out;
}

QList<int> childNumbers(const QByteArray &uList)
{
    // The leading "u" yields an empty first piece; an empty text is an empty list.
    if (uList.isEmpty())
        return {};
    return numbersOf(uList, 'u', 1);
}

QList<int> pathNumbers(const QByteArray &atList)
{
    return numbersOf(atList, '@', 0);
}

QList<int> recentNumbers(const QByteArray &starList)
{
    QList<int> numbers = numbersOf(starList, '*', 0);
    if (!numbers.isEmpty() && numbers.last() == 0)
        numbers.removeLast();
    return numbers;
}

bool isUList(const QByteArray &text)
{
    if (text.isEmpty())
        return true;
    if (text.front() != 'u' || text.back() != 'u')
        return false;
    // Between two "u"s: a number of up to ten digits that does not start with 0.
    qsizetype digits = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == 'u') {
            if (digits == 0)
                return false;
            digits = 0;
        } else if (c >= '0' && c <= '9' && !(digits == 0 && c == '0') && digits < 10) {
            ++digits;
        } else {
            return false;
        }
    }
    return true;
}

int uCount(const QByteArray &uList)
{
    return uList.isEmpty() ? 0 : int(uList.count('u')) - 1;
}

static QByteArray wrapped(int n)
{
    return 'u' + QByteArray::number(n) + 'u';
}

// Drops every entry n, that is every piece between two separators that spells n. One pass over the
// pieces, so that copies standing next to each other all go (a text replace would skip every other
// one, since neighbours share their separator).
static QByteArray dropEntries(const QByteArray &list, char sep, int n)
{
    qsizetype start = list.indexOf(sep);
    if (start < 0)
        return list;
    ++start;
    const QByteArray entry = QByteArray::number(n);
    QByteArray out = list.left(start);
    out.reserve(list.size());
    while (start < list.size()) {
        const qsizetype end = list.indexOf(sep, start);
        if (end < 0) {
            out += QByteArrayView(list).sliced(start);
            break;
        }
        const QByteArrayView piece = QByteArrayView(list).sliced(start, end - start);
        if (piece != entry)
            out += QByteArrayView(list).sliced(start, end + 1 - start);
        start = end + 1;
    }
    return out;
}

QByteArray uRemove(const QByteArray &uList, int n)
{
    return dropEntries(uList, 'u', n);
}

QByteArray uInsertBefore(const QByteArray &uList, int anchor, const QList<int> &numbers)
{
    const QByteArray target = wrapped(anchor);
    const qsizetype at = uList.indexOf(target);
    if (at < 0)
        return uList;
    QByteArray replacement = "u";
    for (int n : numbers)
        replacement += QByteArray::number(n) + 'u';
    replacement += QByteArray::number(anchor) + 'u';
    QByteArray out = uList;
    return out.replace(at, target.size(), replacement);
}

QByteArray uAppend(const QByteArray &uList, const QList<int> &numbers)
{
    QByteArray out = uList.isEmpty() ? QByteArray("u") : uList;
    for (int n : numbers)
        out += QByteArray::number(n) + 'u';
    return out;
}

QByteArray uPrepend(const QByteArray &uList, int n)
{
    return 'u' + QByteArray::number(n) + (uList.isEmpty() ? QByteArray("u") : uList);
}

QByteArray starRemove(const QByteArray &starList, int n)
{
    // The leading "*" makes the first entry removable like any other.
    return dropEntries('*' + starList, '*', n).mid(1);
}

QByteArray starVisit(const QByteArray &starList, int n)
{
    const QByteArray list = starList.isEmpty() ? QByteArray("0*") : starList;
    return QByteArray::number(n) + dropEntries('*' + list, '*', n);
}

QByteArray uJoin(const QList<int> &numbers)
{
    return uAppend("u", numbers);
}

QByteArray atJoin(const QList<int> &numbers)
{
    QByteArray out;
    for (int n : numbers)
        out += QByteArray::number(n) + '@';
    return out;
}

} // namespace RecordLists
