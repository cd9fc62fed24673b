#pragma once

#include <QByteArray>
#include <QList>

// Record-number lists kept in text fields: decimal numbers each followed by a separator letter.
//   "u"-list: a leading "u", then each number followed by "u" (u12u7u); empty list "u".
//   "@"-list: each number followed by "@" from the root down (1@5@9@).
//   "*"-list: each number followed by "*", newest first, ending with the sentinel "0*".
namespace RecordLists {

// Splits at sep and drops a final empty piece, so "u12u7u" gives {"", "12", "7"}.
QList<QByteArray> split(const QByteArray &list, char sep);

// The numbers of a "u"-list in order (an empty text counts as the empty list).
QList<int> childNumbers(const QByteArray &uList);
// The numbers of an "@"-list in order.
QList<int> pathNumbers(const QByteArray &atList);
// The numbers of a "*"-list in order, without the closing sentinel 0.
QList<int> recentNumbers(const QByteArray &starList);

// Whether a text is a well-formed "u"-list: empty, or "u" followed by positive decimal record
// numbers each closed by "u" (no signs, no leading zeros, nothing else).
bool isUList(const QByteArray &text);

// Number of entries in a "u"-list.
int uCount(const QByteArray &uList);

// Removes number n from a "u"-list: "u n u" becomes "u".
QByteArray uRemove(const QByteArray &uList, int n);
// Inserts numbers before number anchor: the first "u anchor u" becomes "u n1 u n2 u ... anchor u".
// If anchor is not in the list, the list is returned unchanged.
QByteArray uInsertBefore(const QByteArray &uList, int anchor, const QList<int> &numbers);
// Appends numbers at the end.
QByteArray uAppend(const QByteArray &uList, const QList<int> &numbers);
// Puts one number at the front: "u", n, then the old list.
QByteArray uPrepend(const QByteArray &uList, int n);
// Moves n to the front of a "*"-list (a visit): any earlier entry for n is removed first.
QByteArray starVisit(const QByteArray &starList, int n);
// Removes every entry for n from a "*"-list.
QByteArray starRemove(const QByteArray &starList, int n);

// Builds a "u"-list from numbers.
QByteArray uJoin(const QList<int> &numbers);
// Builds an "@"-list from numbers.
QByteArray atJoin(const QList<int> &numbers);

} // namespace RecordLists
