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

int uCount(const QByteArray &uList)
{
    return uList.isEmpty() ? 0 : int(uList.count('u')) - 1;
}

static QByteArray wrapped(int n)
{
    return 'u' + QByteArray::number(n) + 'u';
}

QByteArray uRemove(const QByteArray &uList, int n)
{
    QByteArray out = uList;
    return out.replace(wrapped(n), "u");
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
    // The leading "*" makes the first entry removable like any other; whole entries between two "*" match.
    QByteArray t = '*' + starList;
    t.replace('*' + QByteArray::number(n) + '*', "*");
    return t.mid(1);
}

QByteArray starVisit(const QByteArray &starList, int n)
{
    const QByteArray list = starList.isEmpty() ? QByteArray("0*") : starList;
    QByteArray t = '*' + list;
    t.replace('*' + QByteArray::number(n) + '*', "*");
    return QByteArray::number(n) + t;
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
