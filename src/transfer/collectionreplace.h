#pragma once

#include "store/datafolder.h"
#include "store/entryrecord.h"
#include "store/iconlist.h"

#include <QString>

#include <functional>
#include <span>

class RecordDatabase;

// Replaces a data folder's whole collection and both its icon lists with imported ones, all or nothing.
// Both icon-list files are first written in full beside their places; the records are then written in
// one transaction on db (the data folder's collection database, open for writing); only when that
// transaction has committed are the two files moved into place. Any failure on the way, or a stop
// asked for by progress, leaves the database and both files exactly as they were.
//
// records[0] becomes record 1, and so on, each with all its fields.
class CollectionReplace
{
public:
    // Told the number of records written so far, every few thousand records; false stops the work.
    using Progress = std::function<bool(int written, int total)>;
    static constexpr int ProgressEvery = 2048;

    static bool replace(RecordDatabase &db, const DataFolder &folder, std::span<const EntryRecord> records,
                        const IconList &large, const IconList &small, const Progress &progress, QString *error);

    // The records step alone: empties db and appends the records, one statement each, inside the
    // caller's transaction. For `load`, which keeps the icon lists as they are.
    static bool writeRecords(RecordDatabase &db, std::span<const EntryRecord> records, const Progress &progress,
                             QString *error);
};
