#pragma once

#include <QByteArray>

struct sqlite3;
struct sqlite3_value;

// Each record of a file carries a checksum of its cells as they are stored, so that a changed bit in
// the file is found when the record is read rather than shown as a changed title or address. It
// covers the file's own identity, the record number and every stored cell in column order: in a
// protected file the sealed blob rather than the plain texts, so it tells nothing about them. The
// identity makes records of another collection (pages a journal left beside the wrong file would
// bring in) fail their checksums here.
namespace RecordChecksum {

// The SQL function that statements use to store a record's checksum: recordsum(rec, cell, ...).
inline constexpr const char *FunctionName = "recordsum";

qint64 of(const QByteArray &fileId, qint64 n, sqlite3_value *const *cells, int count);
// Makes recordsum() available to the statements of this connection only (never to a file's schema).
// It reads the file's identity from *fileId at each call.
bool registerFunction(sqlite3 *db, const QByteArray *fileId);

} // namespace RecordChecksum
