#include "store/recorddatabase_p.h"

#include "store/recordchecksum.h"

// RecordDatabase: turning a row's cells into values and values into a statement's bindings,
// opening and sealing a protected record's blob on the way.

#include <sqlite3.h>

#include <cmath>

using namespace RecordSchema;

namespace {

QByteArray valueBytes(sqlite3_value *value)
{
    const void *p = sqlite3_value_blob(value);
    return QByteArray(static_cast<const char *>(p), sqlite3_value_bytes(value));
}

} // namespace

// Reads a cell through one sqlite3_value, as each column call would check anew. Reading such an
// unprotected value is allowed because the connection has no mutex (SQLITE_OPEN_NOMUTEX).
// In a protected file, openSealed() must have opened the record's blob first.
bool RecordDatabase::decodeCell(sqlite3_stmt *stmt, int col, int n, int field, FieldValue *out) const
{
    return decodeValue(sqlite3_column_value(stmt, col), n, field, out);
}

bool RecordDatabase::decodeValue(sqlite3_value *cell, int n, int field, FieldValue *out) const
{
    const FieldDecl &decl = d->fields[field];
    if (d->key && d->entries[size_t(field)].tag != RecordCipher::ClearTag)
        return takeSealed(cell, n, field, out);
    switch (sqlite3_value_type(cell)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_value_int64(cell);
        *out = decl.type == FieldValue::Type::Logical ? FieldValue::logical(v != 0) : FieldValue::integer(v);
        return true;
    }
    case SQLITE_FLOAT:
        *out = FieldValue::real(sqlite3_value_double(cell));
        return true;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        if (d->key)
            return fail(Private::cellText(n, decl.name) + QStringLiteral(" is not sealed in a protected file"));
        // A text as a blob: reading it as text would first copy it to add a terminating NUL.
        *out = sqlite3_value_type(cell) == SQLITE_TEXT ? FieldValue::text(valueBytes(cell))
                                                       : FieldValue::bytes(valueBytes(cell));
        return true;
    default:
        return fail(Private::cellText(n, decl.name) + QStringLiteral(" holds no value"));
    }
}

bool RecordDatabase::takeSealed(sqlite3_value *cell, int n, int field, FieldValue *out) const
{
    if (sqlite3_value_type(cell) != SQLITE_NULL)
        return fail(Private::cellText(n, d->fields[field].name) +
                    QStringLiteral(" holds a value both sealed and in the clear"));
    const RecordCipher::Packed &entry = d->entries[size_t(field)];
    const QByteArray data(reinterpret_cast<const char *>(d->scratch.data()) + entry.offset, entry.size);
    *out = entry.tag == RecordCipher::TextTag ? FieldValue::text(data) : FieldValue::bytes(data);
    return true;
}

// Opens record n's sealed values from column col, for decodeCell().
bool RecordDatabase::openSealed(sqlite3_stmt *stmt, int col, int n) const
{
    sqlite3_value *cell = sqlite3_column_value(stmt, col);
    if (sqlite3_value_type(cell) != SQLITE_BLOB)
        return fail(damaged(QStringLiteral("record %1 has no sealed values").arg(n)));
    if (RecordCipher::unsealRecord(d->key.get(), n, sqlite3_value_blob(cell), sqlite3_value_bytes(cell),
                                   int(d->fields.size()), d->scratch, d->entries))
        return true;
    return failDamaged(QStringLiteral("record %1 cannot be decrypted (damaged, or moved from another record)").arg(n));
}

// Compares the checksum stored after a row's cells with the cells themselves.
bool RecordDatabase::checkRow(sqlite3_stmt *stmt, int firstColumn, int n) const
{
    const int cellCount = int(d->fields.size()) + (d->key ? 1 : 0);
    d->cells.resize(size_t(cellCount));
    for (int c = 0; c < cellCount; ++c)
        d->cells[size_t(c)] = sqlite3_column_value(stmt, firstColumn + c);
    return checkCells(sqlite3_column_value(stmt, firstColumn + cellCount), n);
}

// checkRow() over the cells already in d->cells.
bool RecordDatabase::checkCells(sqlite3_value *stored, int n) const
{
    if (sqlite3_value_type(stored) == SQLITE_INTEGER &&
        sqlite3_value_int64(stored) == RecordChecksum::of(d->layout.fileId, n, d->cells.data(), int(d->cells.size())))
        return true;
    return failDamaged(damaged(QStringLiteral("record %1 does not match its checksum").arg(n)));
}

// Compares every record with its checksum, without opening sealed values (a tenth of a load).
bool RecordDatabase::checkAllRecords() const
{
    if (!d->layout.hasChecksums)
        return true;
    const QByteArray sql = "SELECT rec," + d->selectColumns(d->layout.isProtected) + " FROM records ORDER BY rec";
    sqlite3_stmt *raw = nullptr;
    int rc = sqlite3_prepare_v2(d->db, sql.constData(), -1, &raw, nullptr);
    const Stmt stmt(raw);
    if (rc != SQLITE_OK)
        return failSqlite(rc, QStringLiteral("checking the records"));
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        if (!checkRow(raw, 1, int(sqlite3_column_int64(raw, 0))))
            return false;
    }
    return rc == SQLITE_DONE || failSqlite(rc, QStringLiteral("checking the records"));
}

bool RecordDatabase::decodeRow(sqlite3_stmt *stmt, int firstColumn, int n, QList<FieldValue> *values) const
{
    const int count = int(d->fields.size());
    if (d->key && !openSealed(stmt, firstColumn + count, n))
        return false;
    // Each cell is fetched once, for its value and for the checksum.
    const int cellCount = count + (d->key ? 1 : 0);
    d->cells.resize(size_t(cellCount));
    for (int c = 0; c < cellCount; ++c)
        d->cells[size_t(c)] = sqlite3_column_value(stmt, firstColumn + c);
    values->resize(count);
    FieldValue *out = values->data(); // one detach check per record, not one per value
    for (int f = 0; f < count; ++f) {
        if (!decodeValue(d->cells[size_t(f)], n, f, out + f))
            return false;
    }
    // Checked last, so that damage a seal or a cell's type already tells is reported as such.
    return !d->layout.hasChecksums || checkCells(sqlite3_column_value(stmt, firstColumn + cellCount), n);
}

bool RecordDatabase::bindValue(sqlite3_stmt *stmt, int index, int n, int field, const FieldValue &value,
                               bool sealed) const
{
    const QByteArray &name = d->fields[field].name;
    int rc = SQLITE_OK;
    switch (value.type()) {
    case FieldValue::Type::Null:
        return fail(Private::cellText(n, name) + QStringLiteral(": a value without a type cannot be stored"));
    case FieldValue::Type::Integer:
    case FieldValue::Type::Logical:
        rc = sqlite3_bind_int64(stmt, index, value.toInteger());
        break;
    case FieldValue::Type::Real:
        // SQLite would silently store NaN as NULL, which reads back as no value at all.
        if (std::isnan(value.toReal()))
            return fail(Private::cellText(n, name) + QStringLiteral(": NaN cannot be stored"));
        rc = sqlite3_bind_double(stmt, index, value.toReal());
        break;
    case FieldValue::Type::Text:
    case FieldValue::Type::Bytes: {
        const bool isText = value.type() == FieldValue::Type::Text;
        const QByteArray &data = value.data();
        // Never a null pointer: SQLite would store NULL instead of an empty value.
        const char *bytes = data.constData() ? data.constData() : "";
        // Not copied: every caller steps the statement while the value lives and clears the bindings
        // after it (a bulk load binds 1.4 million texts).
        if (sealed) {
            rc = sqlite3_bind_null(stmt, index); // the value goes into the record's sealed blob
        } else if (isText) {
            rc = sqlite3_bind_text64(stmt, index, bytes, quint64(data.size()), SQLITE_STATIC, SQLITE_UTF8);
        } else {
            rc = sqlite3_bind_blob64(stmt, index, bytes, quint64(data.size()), SQLITE_STATIC);
        }
        break;
    }
    }
    return rc == SQLITE_OK ? true : failSqlite(rc, Private::cellText(n, name));
}

// Binds record n's number as ?1 and its values after it; with a key, seals its texts and bytes together.
bool RecordDatabase::bindRecord(sqlite3_stmt *stmt, int n, const QList<FieldValue> &values,
                                const unsigned char *key) const
{
    if (const int rc = sqlite3_bind_int64(stmt, 1, n); rc != SQLITE_OK)
        return failSqlite(rc, QStringLiteral("writing record %1").arg(n));
    const int count = int(d->fields.size());
    for (int f = 0; f < count; ++f) {
        if (!bindValue(stmt, f + 2, n, f, values[f], key != nullptr)) {
            sqlite3_clear_bindings(stmt);
            return false;
        }
    }
    if (!key)
        return true;
    const QByteArray sealed = RecordCipher::sealRecord(key, n, values);
    const int rc = sqlite3_bind_blob64(stmt, count + 2, sealed.constData(), quint64(sealed.size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK)
        return true;
    sqlite3_clear_bindings(stmt);
    return failSqlite(rc, QStringLiteral("sealing record %1").arg(n));
}
