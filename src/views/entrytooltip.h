#pragma once

#include <QString>

class EntryTable;

// What a list row's tooltip tells about its entry, for titles and addresses too long for the row.
namespace EntryTooltip {

// Bookmark: its whole title, its address, and its remark when it has one, one to a line.
// Category: its name and how many entries it holds. Empty for anything else: a record that is not
// in the table, a freed or picked-up record, and the fixed records' lists.
QString text(const EntryTable &table, int n);

// The same as rich text for a tooltip: escaped, one paragraph a line, lines never wrapped, the
// title in bold. Empty when text() is.
QString richText(const EntryTable &table, int n);

// A category name alone as tooltip rich text (the path rows).
QString nameRichText(const QString &name);

} // namespace EntryTooltip
