#pragma once

#include <QtGlobal>

struct sqlite3;
struct sqlite3_value;

// Each record of a file carries a checksum of its cells as they are stored, so that a changed bit in
// the file is found when the record is read rather than shown as a changed title or address. It
// covers the record number and every stored cell in column order: in a protected file the sealed
// blob rather than the plain texts, so it tells nothing about them.
namespace RecordChecksum {

// The SQL function that statements use to store a record's checksum: recordsum(rec, cell, ...).
inline constexpr const char *FunctionName = "recordsum";

qint64 of(qint64 n, sqlite3_value *const *cells, int count);
// Makes recordsum() available to the statements of this connection only (never to a file's schema).
bool registerFunction(sqlite3 *db);

} // namespace RecordChecksum
