#pragma once

#include "store/recordcipher.h"
#include "store/recorddatabase.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// How a record database lies in an SQLite file, and the checks that a file really is one:
//   meta(key, value)      "format", "version", "fileid" (from version 3), and for a protected file
//                         "salt", "opslimit", "memlimit" and "verifier"
//   fields(pos, name, type) the declarations in order
//   records(rec INTEGER PRIMARY KEY, "f_<name>" ..., sum) one column per field, with no declared
//                         type, so that every value keeps the type it was written with, and the
//                         record's checksum (see RecordChecksum).
//                         A protected file adds "sealed": the record's text and bytes values sealed
//                         together; their own columns then hold NULL, numbers stay in the clear.
// Version 2 files have no checksums; opening one for writing adds them.
// Functions return the reason of a failure, or an empty text.
namespace RecordSchema {

// What a file says about itself, read without its key.
struct Layout
{
    QList<RecordDatabase::FieldDecl> fields;
    int count = 0;
    qint64 version = 0;
    bool isProtected = false;
    bool hasChecksums = false;
    QByteArray fileId; // random, made with the file; part of every record's checksum
    RecordCipher::KeyParams key;
    QByteArray verifier;
};

// Owns a statement prepared for one use.
struct StmtFinalizer
{
    void operator()(sqlite3_stmt *s) const;
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

QString sqliteReason(int rc, sqlite3 *db);
QString damaged(const QString &why);
// Runs sql and hands each row to onRow, which may stop the run with a reason.
QString eachRow(sqlite3 *db, const char *sql, const std::function<QString(sqlite3_stmt *)> &onRow);
QByteArray columnBytes(sqlite3_stmt *stmt, int column);

QString checkDecls(const QList<RecordDatabase::FieldDecl> &fields);
// The quoted column of a field whose name checkDecls() accepted.
QByteArray columnName(const QByteArray &field);
inline constexpr const char *SealedColumn = "sealed";
inline constexpr const char *ChecksumColumn = "sum";
// The statements that make the tables of an empty file for accepted declarations.
QByteArray createSql(const QList<RecordDatabase::FieldDecl> &fields);

// Reads and checks the tables, the declarations, the record numbering and the key parameters.
// Without countRows the numbering is only checked at its ends (no walk over every record) and
// layout->count is the highest record number: for a reader that visits every record and checks the
// numbering on the way.
QString readLayout(sqlite3 *db, Layout *layout, bool countRows = true);
// Walks every page of the file.
QString checkPages(sqlite3 *db);
// Replaces the key parameters; none (a null params) makes the file unprotected.
// Also marks the file with the current format version.
QString storeKey(sqlite3 *db, const RecordCipher::KeyParams *params, const QByteArray &verifier);
// Gives a file without checksums its identity (into *fileId, which the checksums then use) and its
// checksum column, fills it over recordColumns (the stored columns in order, as RecordChecksum covers
// them) and marks the current format version.
QString addChecksums(sqlite3 *db, const QByteArray &recordColumns, QByteArray *fileId);
// Adds or removes the column of the sealed values.
QString setSealedColumn(sqlite3 *db, bool present);

} // namespace RecordSchema
