#include "store/recorddatabase.h"

#include "store/recordcipher.h"
#include "store/recordschema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <vector>

using namespace RecordSchema;

namespace {

struct StmtFinalizer
{
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

enum Op
{
    ReadField,
    WriteField,
    ReadRecord,
    InsertBlank,
    UpdateRecord
};

QString cellText(int n, const QByteArray &field)
{
    return QStringLiteral("record %1, field \"%2\"").arg(n).arg(QString::fromUtf8(field));
}

FieldValue blankValue(FieldValue::Type type)
{
    switch (type) {
    case FieldValue::Type::Integer:
        return FieldValue::integer(0);
    case FieldValue::Type::Real:
        return FieldValue::real(0.0);
    case FieldValue::Type::Logical:
        return FieldValue::logical(false);
    case FieldValue::Type::Bytes:
        return FieldValue::bytes({});
    default:
        return FieldValue::text({});
    }
}

QByteArray valueBytes(sqlite3_value *value)
{
    const void *p = sqlite3_value_blob(value);
    return QByteArray(static_cast<const char *>(p), sqlite3_value_bytes(value));
}

void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

struct RecordDatabase::Private
{
    sqlite3 *db = nullptr;
    QList<FieldDecl> fields;
    QList<QByteArray> columns;
    int count = 0;
    int depth = 0;                             // live Transaction guards
    quint64 session = 0;                       // changes at every open and close, so stale guards and scans can tell
    bool probe = false;                        // opened by inspect() only to read
    Layout layout;                             // as read at open; its key parameters serve unlock()
    RecordCipher::Key key;                     // null while the file is unprotected
    QHash<int, sqlite3_stmt *> statements;     // made for the protection the file has; emptied when it changes
    std::vector<unsigned char> scratch;        // the opened blob of the record last read
    std::vector<RecordCipher::Packed> entries; // where each field's value lies in scratch

    sqlite3_stmt *statement(Op op, int field = 0);
    QByteArray sqlFor(Op op, int field) const;
    QByteArray recordColumns(bool sealed) const;
    QByteArray placeholders(bool sealed) const;
    QByteArray updateSql(bool sealed) const;
    void finalizeAll();
};

// The field columns, and the sealed values' column when the file is protected.
QByteArray RecordDatabase::Private::recordColumns(bool sealed) const
{
    return columns.join(',') + (sealed ? ',' + QByteArray(SealedColumn) : QByteArray());
}

// ?2, ?3, ... for the columns of recordColumns(); ?1 is the record number.
QByteArray RecordDatabase::Private::placeholders(bool sealed) const
{
    QByteArray out;
    const qsizetype total = columns.size() + (sealed ? 1 : 0);
    for (qsizetype i = 0; i < total; ++i)
        out += (i ? ",?" : "?") + QByteArray::number(i + 2);
    return out;
}

QByteArray RecordDatabase::Private::updateSql(bool sealed) const
{
    return "UPDATE records SET (" + recordColumns(sealed) + ")=(" + placeholders(sealed) + ") WHERE rec=?1";
}

QByteArray RecordDatabase::Private::sqlFor(Op op, int field) const
{
    const bool sealed = key != nullptr;
    switch (op) {
    case ReadField:
        return "SELECT " + columns[field] + (sealed ? ',' + QByteArray(SealedColumn) : QByteArray()) +
               " FROM records WHERE rec=?1";
    case WriteField:
        return "UPDATE records SET " + columns[field] + "=?2 WHERE rec=?1";
    case ReadRecord:
        return "SELECT " + recordColumns(sealed) + " FROM records WHERE rec=?1";
    case InsertBlank:
        return "INSERT INTO records(rec," + recordColumns(sealed) + ") VALUES(?1," + placeholders(sealed) + ')';
    case UpdateRecord:
        return updateSql(sealed);
    }
    return {};
}

sqlite3_stmt *RecordDatabase::Private::statement(Op op, int field)
{
    const int id = int(op) << 16 | field;
    if (sqlite3_stmt *s = statements.value(id))
        return s;
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v3(db, sqlFor(op, field).constData(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
        return nullptr;
    statements.insert(id, s);
    return s;
}

void RecordDatabase::Private::finalizeAll()
{
    for (sqlite3_stmt *s : std::as_const(statements))
        sqlite3_finalize(s);
    statements.clear();
}

RecordDatabase::RecordDatabase() : d(std::make_unique<Private>()) {}

RecordDatabase::~RecordDatabase()
{
    close();
}

bool RecordDatabase::fail(const QString &reason) const
{
    const QString file = m_path.isEmpty() ? QStringLiteral("(no file)") : QDir::toNativeSeparators(m_path);
    m_error = QStringLiteral("%1: %2").arg(file, reason);
    return false;
}

bool RecordDatabase::failSqlite(int rc, const QString &what) const
{
    return fail(QStringLiteral("%1: %2").arg(what, sqliteReason(rc, d->db)));
}

bool RecordDatabase::checkOpen() const
{
    return d->db ? true : fail(QStringLiteral("the database is not open"));
}

bool RecordDatabase::checkRecord(int n) const
{
    if (n >= 1 && n <= d->count)
        return true;
    return fail(QStringLiteral("record %1 is out of range (the file holds %2 records)").arg(n).arg(d->count));
}

int RecordDatabase::fieldIndex(const QByteArray &field) const
{
    for (int i = 0; i < d->fields.size(); ++i) {
        if (d->fields[i].name == field)
            return i;
    }
    fail(QStringLiteral("unknown field \"%1\"").arg(QString::fromUtf8(field)));
    return -1;
}

bool RecordDatabase::checkFile() const
{
    const QFileInfo info(m_path);
    if (!info.exists())
        return fail(QStringLiteral("the file does not exist"));
    if (!info.isFile())
        return fail(QStringLiteral("not a file"));
    if (info.size() == 0)
        return fail(QStringLiteral("the file is empty"));
    return true;
}

bool RecordDatabase::openConnection(int flags)
{
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(m_path);
    // No mutex: a connection is only ever used by one thread at a time, and locking on every
    // column read costs a tenth of a full scan.
    const int rc = sqlite3_open_v2(file.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = sqliteReason(rc, db);
        sqlite3_close_v2(db);
        return fail(why);
    }
    // Files come from outside (restores, imports): let nothing in them run code or bend the schema.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(db, 2000);
    d->db = db;
    ++d->session;
    return true;
}

bool RecordDatabase::loadLayout()
{
    Layout &layout = d->layout;
    layout = Layout();
    if (const QString why = readLayout(d->db, &layout); !why.isEmpty())
        return fail(why);
    d->fields = layout.fields;
    d->columns.clear();
    for (const auto &decl : std::as_const(d->fields))
        d->columns.append(columnName(decl.name));
    d->count = layout.count;
    return true;
}

// Walks every page once (about 11 ms for 100,000 records, a tenth of loading them), so that a
// damaged file is refused here rather than part-way through the load or a later write.
bool RecordDatabase::checkPages()
{
    const QString why = RecordSchema::checkPages(d->db);
    return why.isEmpty() ? true : fail(why);
}

bool RecordDatabase::unlock(const QByteArray &password)
{
    if (!d->layout.isProtected)
        return true;
    if (!RecordCipher::ready())
        return fail(QStringLiteral("the cryptography library failed to start"));
    RecordCipher::Key key = RecordCipher::deriveKey(password, d->layout.key);
    if (!key)
        return fail(QStringLiteral("not enough memory to derive the key"));
    if (!RecordCipher::verify(key.get(), d->layout.verifier))
        return fail(QStringLiteral("wrong password"));
    d->key = std::move(key);
    return true;
}

bool RecordDatabase::configure()
{
    QByteArray mode;
    const QString why = eachRow(d->db, "PRAGMA journal_mode=WAL", [&](sqlite3_stmt *s) {
        mode = columnBytes(s, 0);
        return QString();
    });
    if (!why.isEmpty())
        return fail(QStringLiteral("cannot switch to the write-ahead journal: %1").arg(why));
    if (mode != "wal")
        return fail(QStringLiteral("cannot switch to the write-ahead journal"));
    // secure_delete zeroes freed space, so replaced plain text does not linger in the file (some
    // SQLite builds have it off by default).
    return exec("PRAGMA synchronous=NORMAL") && exec("PRAGMA cell_size_check=ON") && exec("PRAGMA secure_delete=ON");
}

bool RecordDatabase::exec(const char *sql) const
{
    const int rc = sqlite3_exec(d->db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? true : failSqlite(rc, QString::fromUtf8(sql).section(QLatin1Char('('), 0, 0).left(40));
}

bool RecordDatabase::buildSchema(const QList<FieldDecl> &fields)
{
    return exec("BEGIN") && exec(createSql(fields).constData()) && exec("COMMIT");
}

bool RecordDatabase::create(const QString &path, const QList<FieldDecl> &fields)
{
    close();
    m_path = path;
    m_error.clear();
    if (const QString why = checkDecls(fields); !why.isEmpty())
        return fail(why);
    if (QFileInfo::exists(path))
        return fail(QStringLiteral("the file already exists"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(QStringLiteral("cannot create the file (%1)").arg(file.errorString()));
    file.close();
    if (openConnection(SQLITE_OPEN_READWRITE) && buildSchema(fields) && loadLayout() && configure())
        return true;
    const QString error = m_error;
    close();
    removeDatabaseFiles(path);
    m_error = error;
    return false;
}

bool RecordDatabase::open(const QString &path, const QByteArray &password)
{
    close();
    m_path = path;
    m_error.clear();
    if (checkFile() && openConnection(SQLITE_OPEN_READWRITE) && loadLayout() && checkPages() && unlock(password) &&
        configure())
        return true;
    const QString error = m_error;
    close();
    m_error = error;
    return false;
}

bool RecordDatabase::close()
{
    if (!d->db)
        return true;
    d->finalizeAll();
    bool ok = true;
    if (!sqlite3_get_autocommit(d->db))
        ok = exec("ROLLBACK");
    if (ok && !d->probe && !sqlite3_db_readonly(d->db, "main")) {
        // Folds the journal into the file, so that the file alone holds the data when it is copied.
        const int rc = sqlite3_wal_checkpoint_v2(d->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        ok = rc == SQLITE_OK || failSqlite(rc, QStringLiteral("writing the journal back into the file"));
    }
    // v2: a scan still running in a visitor that closed us keeps the connection until it ends.
    sqlite3_close_v2(d->db);
    d->db = nullptr;
    d->key.reset();
    d->fields.clear();
    d->columns.clear();
    d->count = 0;
    d->depth = 0;
    ++d->session;
    return ok;
}

bool RecordDatabase::isOpen() const
{
    return d->db != nullptr;
}

bool RecordDatabase::inspect(const QString &path, int *count, bool *isProtected, QString *error)
{
    RecordDatabase probe;
    probe.m_path = path;
    probe.d->probe = true;
    // Read-write although it only reads: a read-only connection leaves -wal and -shm files behind,
    // which SQLite removes when the last read-write connection closes.
    const bool ok = probe.checkFile() && probe.openConnection(SQLITE_OPEN_READWRITE) && probe.loadLayout();
    const Layout layout = probe.d->layout;
    probe.close();
    if (error)
        *error = ok ? QString() : probe.m_error;
    if (count)
        *count = ok ? layout.count : 0;
    if (isProtected)
        *isProtected = ok && layout.isProtected;
    return ok;
}

bool RecordDatabase::isProtected(const QString &path, QString *error)
{
    bool result = false;
    return inspect(path, nullptr, &result, error) && result;
}

QList<RecordDatabase::FieldDecl> RecordDatabase::fields() const
{
    return d->fields;
}

int RecordDatabase::count() const
{
    return d->count;
}

// Reads a cell through one sqlite3_value, as each column call would check anew. Reading such an
// unprotected value is allowed because the connection has no mutex (SQLITE_OPEN_NOMUTEX).
// In a protected file, openSealed() must have opened the record's blob first.
bool RecordDatabase::decodeCell(sqlite3_stmt *stmt, int col, int n, int field, FieldValue *out) const
{
    sqlite3_value *cell = sqlite3_column_value(stmt, col);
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
            return fail(cellText(n, decl.name) + QStringLiteral(" is not sealed in a protected file"));
        // A text as a blob: reading it as text would first copy it to add a terminating NUL.
        *out = sqlite3_value_type(cell) == SQLITE_TEXT ? FieldValue::text(valueBytes(cell))
                                                       : FieldValue::bytes(valueBytes(cell));
        return true;
    default:
        return fail(cellText(n, decl.name) + QStringLiteral(" holds no value"));
    }
}

bool RecordDatabase::takeSealed(sqlite3_value *cell, int n, int field, FieldValue *out) const
{
    if (sqlite3_value_type(cell) != SQLITE_NULL)
        return fail(cellText(n, d->fields[field].name) + QStringLiteral(" holds a value both sealed and in the clear"));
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
    return fail(QStringLiteral("record %1 cannot be decrypted (damaged, or moved from another record)").arg(n));
}

bool RecordDatabase::decodeRow(sqlite3_stmt *stmt, int firstColumn, int n, QList<FieldValue> *values) const
{
    const int count = int(d->fields.size());
    if (d->key && !openSealed(stmt, firstColumn + count, n))
        return false;
    values->resize(count);
    FieldValue *out = values->data(); // one detach check per record, not one per value
    for (int f = 0; f < count; ++f) {
        if (!decodeCell(stmt, firstColumn + f, n, f, out + f))
            return false;
    }
    return true;
}

bool RecordDatabase::bindValue(sqlite3_stmt *stmt, int index, int n, int field, const FieldValue &value,
                               bool sealed) const
{
    const QByteArray &name = d->fields[field].name;
    int rc = SQLITE_OK;
    switch (value.type()) {
    case FieldValue::Type::Null:
        return fail(cellText(n, name) + QStringLiteral(": a value without a type cannot be stored"));
    case FieldValue::Type::Integer:
    case FieldValue::Type::Logical:
        rc = sqlite3_bind_int64(stmt, index, value.toInteger());
        break;
    case FieldValue::Type::Real:
        // SQLite would silently store NaN as NULL, which reads back as no value at all.
        if (std::isnan(value.toReal()))
            return fail(cellText(n, name) + QStringLiteral(": NaN cannot be stored"));
        rc = sqlite3_bind_double(stmt, index, value.toReal());
        break;
    case FieldValue::Type::Text:
    case FieldValue::Type::Bytes: {
        const bool isText = value.type() == FieldValue::Type::Text;
        const QByteArray &data = value.data();
        // Never a null pointer: SQLite would store NULL instead of an empty value.
        const char *bytes = data.constData() ? data.constData() : "";
        if (sealed) {
            rc = sqlite3_bind_null(stmt, index); // the value goes into the record's sealed blob
        } else if (isText) {
            rc = sqlite3_bind_text64(stmt, index, bytes, quint64(data.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            rc = sqlite3_bind_blob64(stmt, index, bytes, quint64(data.size()), SQLITE_TRANSIENT);
        }
        break;
    }
    }
    return rc == SQLITE_OK ? true : failSqlite(rc, cellText(n, name));
}

// Binds record n's number as ?1 and its values after it; with a key, seals its texts and bytes together.
bool RecordDatabase::bindRecord(sqlite3_stmt *stmt, int n, const QList<FieldValue> &values,
                                const unsigned char *key) const
{
    sqlite3_bind_int64(stmt, 1, n);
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

// Steps a cached statement to its end and readies it for the next use.
bool RecordDatabase::runStatement(sqlite3_stmt *stmt, const QString &what) const
{
    const int rc = sqlite3_step(stmt);
    const bool ok = rc == SQLITE_DONE || failSqlite(rc, what);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
}

// Steps a single-record query; the record must be there, since numbers run from 1 to count().
bool RecordDatabase::stepToRow(sqlite3_stmt *stmt, int n, const QString &what) const
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return fail(QStringLiteral("%1: %2").arg(what, damaged(QStringLiteral("record %1 is missing").arg(n))));
    return failSqlite(rc, what);
}

FieldValue RecordDatabase::read(int n, const QByteArray &field) const
{
    m_error.clear();
    if (!checkOpen() || !checkRecord(n))
        return {};
    const int f = fieldIndex(field);
    if (f < 0)
        return {};
    sqlite3_stmt *stmt = d->statement(ReadField, f);
    if (!stmt) {
        failSqlite(sqlite3_errcode(d->db), QStringLiteral("reading %1").arg(cellText(n, field)));
        return {};
    }
    sqlite3_bind_int64(stmt, 1, n);
    FieldValue value;
    const bool ok = stepToRow(stmt, n, QStringLiteral("reading %1").arg(cellText(n, field))) &&
                    (!d->key || openSealed(stmt, 1, n)) && decodeCell(stmt, 0, n, f, &value);
    sqlite3_reset(stmt);
    return ok ? value : FieldValue();
}

bool RecordDatabase::readRecord(int n, QList<FieldValue> *values) const
{
    m_error.clear();
    if (!checkOpen() || !checkRecord(n))
        return false;
    return readRecordWith(n, values);
}

bool RecordDatabase::readRecordWith(int n, QList<FieldValue> *values) const
{
    const QString what = QStringLiteral("reading record %1").arg(n);
    sqlite3_stmt *stmt = d->statement(ReadRecord);
    if (!stmt)
        return failSqlite(sqlite3_errcode(d->db), what);
    sqlite3_bind_int64(stmt, 1, n);
    const bool ok = stepToRow(stmt, n, what) && decodeRow(stmt, 0, n, values);
    sqlite3_reset(stmt);
    return ok;
}

bool RecordDatabase::scan(int from, const Visit &visit) const
{
    const QByteArray sql =
        "SELECT rec," + d->recordColumns(d->key != nullptr) + " FROM records WHERE rec>=?1 ORDER BY rec";
    sqlite3_stmt *raw = nullptr;
    int rc = sqlite3_prepare_v2(d->db, sql.constData(), -1, &raw, nullptr);
    const Stmt stmt(raw); // our own, not cached: a visitor may read, write or even close meanwhile
    if (rc != SQLITE_OK)
        return failSqlite(rc, QStringLiteral("reading the records"));
    sqlite3_bind_int64(raw, 1, from);
    const quint64 session = d->session;
    QList<FieldValue> values;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const int n = int(sqlite3_column_int64(raw, 0));
        if (!decodeRow(raw, 1, n, &values) || !visit(n, values))
            return false;
        if (d->session != session)
            return fail(QStringLiteral("the database was closed during the scan"));
    }
    return rc == SQLITE_DONE || failSqlite(rc, QStringLiteral("reading the records"));
}

bool RecordDatabase::forEachRecord(const Visit &visit) const
{
    m_error.clear();
    return checkOpen() && scan(1, visit);
}

int RecordDatabase::findFirst(int from, const std::function<bool(const QList<FieldValue> &values)> &predicate) const
{
    m_error.clear();
    if (!checkOpen())
        return 0;
    int found = 0;
    scan(qMax(from, 1), [&](int n, const QList<FieldValue> &values) {
        if (!predicate(values))
            return true;
        found = n;
        return false;
    });
    return found;
}

bool RecordDatabase::write(int n, const QByteArray &field, const FieldValue &value)
{
    m_error.clear();
    if (!checkOpen() || !checkRecord(n) || transactionLost())
        return false;
    const int f = fieldIndex(field);
    if (f < 0)
        return false;
    const QString what = QStringLiteral("writing %1").arg(cellText(n, field));
    if (d->key)
        return writeSealed(n, f, value, what);
    sqlite3_stmt *stmt = d->statement(WriteField, f);
    if (!stmt)
        return failSqlite(sqlite3_errcode(d->db), what);
    sqlite3_bind_int64(stmt, 1, n);
    if (!bindValue(stmt, 2, n, f, value, false)) {
        sqlite3_clear_bindings(stmt);
        return false;
    }
    return runStatement(stmt, what);
}

// A record's texts and bytes are sealed together, so one of them changes by opening, changing and
// re-sealing the whole record (some microseconds).
bool RecordDatabase::writeSealed(int n, int field, const FieldValue &value, const QString &what)
{
    QList<FieldValue> values;
    if (!readRecordWith(n, &values))
        return false;
    values[field] = value;
    sqlite3_stmt *stmt = d->statement(UpdateRecord);
    if (!stmt)
        return failSqlite(sqlite3_errcode(d->db), what);
    return bindRecord(stmt, n, values, d->key.get()) && runStatement(stmt, what);
}

int RecordDatabase::addBlank()
{
    m_error.clear();
    if (!checkOpen() || transactionLost())
        return 0;
    if (d->count == INT_MAX) {
        fail(QStringLiteral("the file holds as many records as it can"));
        return 0;
    }
    const int n = d->count + 1;
    const QString what = QStringLiteral("adding record %1").arg(n);
    sqlite3_stmt *stmt = d->statement(InsertBlank);
    if (!stmt) {
        failSqlite(sqlite3_errcode(d->db), what);
        return 0;
    }
    QList<FieldValue> blank;
    for (const FieldDecl &decl : std::as_const(d->fields))
        blank.append(blankValue(decl.type));
    if (!bindRecord(stmt, n, blank, d->key.get()) || !runStatement(stmt, what))
        return 0;
    d->count = n;
    return n;
}

bool RecordDatabase::clear()
{
    m_error.clear();
    if (!checkOpen() || transactionLost() || !exec("DELETE FROM records"))
        return false;
    d->count = 0;
    return true;
}

bool RecordDatabase::refreshCount()
{
    int count = 0;
    const QString why = eachRow(d->db, "SELECT coalesce(max(rec), 0) FROM records", [&](sqlite3_stmt *s) {
        count = int(sqlite3_column_int64(s, 0));
        return QString();
    });
    if (!why.isEmpty())
        return fail(why);
    d->count = count;
    return true;
}

// SQLite rolls a whole transaction back by itself after some failures (disk full, I/O error);
// writes must not then go on as if the guard still held them together.
bool RecordDatabase::transactionLost()
{
    if (d->depth == 0 || !sqlite3_get_autocommit(d->db))
        return false;
    d->depth = 0;
    refreshCount();
    return fail(QStringLiteral("the transaction was rolled back after an error"));
}

// Reads each record as the file is sealed now and writes it back as newKey seals it (or in the clear).
bool RecordDatabase::resealAll(const unsigned char *newKey)
{
    const QByteArray sql = d->updateSql(newKey != nullptr);
    sqlite3_stmt *raw = nullptr;
    const int rc = sqlite3_prepare_v2(d->db, sql.constData(), -1, &raw, nullptr);
    const Stmt update(raw);
    if (rc != SQLITE_OK)
        return failSqlite(rc, QStringLiteral("re-sealing the records"));
    QList<FieldValue> values;
    for (int n = 1; n <= d->count; ++n) {
        if (!readRecordWith(n, &values) || !bindRecord(raw, n, values, newKey) ||
            !runStatement(raw, QStringLiteral("re-sealing record %1").arg(n)))
            return false;
    }
    return true;
}

// Re-seals every record and stores the key parameters, all inside the caller's transaction. The
// blob column comes before the first sealing and goes after the last opening.
bool RecordDatabase::changeProtection(const unsigned char *newKey, const RecordCipher::KeyParams &params)
{
    const bool wasSealed = d->key != nullptr;
    if (newKey && !wasSealed) {
        if (const QString why = setSealedColumn(d->db, true); !why.isEmpty())
            return fail(why);
    }
    if (!resealAll(newKey))
        return false;
    d->finalizeAll(); // no statement may still refer to a column being removed
    QString why;
    if (!newKey && wasSealed)
        why = setSealedColumn(d->db, false);
    if (why.isEmpty())
        why = storeKey(d->db, newKey ? &params : nullptr, newKey ? RecordCipher::makeVerifier(newKey) : QByteArray());
    return why.isEmpty() || fail(why);
}

bool RecordDatabase::setPassword(const QByteArray &newPassword)
{
    m_error.clear();
    if (!checkOpen())
        return false;
    if (d->depth > 0)
        return fail(QStringLiteral("the password cannot be changed inside a transaction"));
    if (!RecordCipher::ready())
        return fail(QStringLiteral("the cryptography library failed to start"));
    const RecordCipher::KeyParams params = RecordCipher::newKeyParams();
    RecordCipher::Key newKey;
    if (!newPassword.isEmpty()) {
        newKey = RecordCipher::deriveKey(newPassword, params);
        if (!newKey)
            return fail(QStringLiteral("not enough memory to derive the key"));
    }
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    // secure_delete (set at open) zeroes the replaced values, so no plain text stays behind.
    const bool ok = changeProtection(newKey.get(), params) && exec("COMMIT");
    d->finalizeAll(); // cached statements are made for one protection or the other
    if (!ok) {
        const QString error = m_error;
        if (!sqlite3_get_autocommit(d->db))
            exec("ROLLBACK");
        m_error = error;
        return false;
    }
    d->key = std::move(newKey);
    // Until a checkpoint the old plain values still sit in the main file's pages; fold the journal in
    // now so a copy of the file taken while the program runs, or after a crash, holds none of them.
    if (!exec("PRAGMA wal_checkpoint(TRUNCATE)"))
        return false;
    return true;
}

RecordDatabase::Transaction::Transaction(RecordDatabase &db) : m_db(db)
{
    db.m_error.clear();
    if (!db.checkOpen() || db.transactionLost())
        return;
    m_level = db.d->depth + 1;
    if (!db.exec(("SAVEPOINT t" + QByteArray::number(m_level)).constData()))
        return;
    db.d->depth = m_level;
    m_session = db.d->session;
    m_active = true;
}

// Guards end in reverse order; one that outlives the end of its database or of an outer guard
// has nothing left to do.
bool RecordDatabase::Transaction::owns() const
{
    return m_active && m_db.d->db && m_db.d->session == m_session && m_db.d->depth >= m_level;
}

bool RecordDatabase::Transaction::commit()
{
    m_db.m_error.clear();
    if (!owns()) {
        m_active = false;
        return m_db.fail(QStringLiteral("no transaction is active"));
    }
    if (m_db.transactionLost()) {
        m_active = false;
        return false;
    }
    if (!m_db.exec(("RELEASE t" + QByteArray::number(m_level)).constData()))
        return false; // still active: the destructor rolls it back
    m_db.d->depth = m_level - 1;
    m_active = false;
    return true;
}

RecordDatabase::Transaction::~Transaction()
{
    if (!owns())
        return;
    const QString error = m_db.m_error; // keep the failure that led to the roll-back
    const QByteArray name = "t" + QByteArray::number(m_level);
    if (!sqlite3_get_autocommit(m_db.d->db))
        m_db.exec(("ROLLBACK TO " + name + ";RELEASE " + name).constData());
    m_db.d->depth = m_level - 1;
    m_db.refreshCount();
    m_db.m_error = error;
}
