#pragma once

#include <QString>

class Collection;

// A browser's bookmark file added to the collection in use, as the sidebar does it for a dropped file:
// one new category at the end of the root category's list, written through the collection's single
// writer in one transaction, so the running program shows it at once and a failure changes no record.
namespace BookmarkFileImport {

// Browser exports with an icon per bookmark run to tens of megabytes; this leaves room for far more.
inline constexpr qint64 MaxFileSize = qint64(1) << 30;

enum class Outcome
{
    Imported,
    Unreadable, // the file could not be read
    Damaged,    // not a bookmark file, or a truncated one
    NotWritten, // the records could not be written; none changed
};

struct Result
{
    Outcome outcome = Outcome::Unreadable;
    int category = 0; // the new category's record number once imported
    QString error;    // what went wrong, naming the file
};

// Reads and parses the file, puts the bookmarks' own icons into new slots of both icon lists, appends
// the records and starts a save of the icon lists. The collection must be loaded.
Result importFile(Collection &collection, const QString &path);

} // namespace BookmarkFileImport
