#include "store/recorddatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtEndian>

#include <sodium.h>
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr const char *FormatName = "yendra-records";
constexpr qint64 FormatVersion = 1;
constexpr int MaxFieldName = 64;
constexpr int MaxFields = 1000;

constexpr size_t KeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr int NonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int TagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr int SaltBytes = crypto_pwhash_SALTBYTES;
constexpr char TextTag = 1;
constexpr char BytesTag = 2;
// Sealed under record number 0, which no record has, so it can never stand in for a cell.
constexpr const char *VerifierField = "verifier";
constexpr const char *VerifierText = "yendra key check";

struct StmtFinalizer
{
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString sqliteReason(int rc, sqlite3 *db)
{
    const QString detail = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("not a database file");
    case SQLITE_CORRUPT:
        return QStringLiteral("the file is damaged (%1)").arg(detail);
    default:
        return detail;
    }
}

QString notOurs(const QString &why)
{
    return QStringLiteral("not a record database (%1)").arg(why);
}

QString damaged(const QString &why)
{
    return QStringLiteral("the file is damaged (%1)").arg(why);
}

QString cellText(int n, const QByteArray &field)
{
    return QStringLiteral("record %1, field \"%2\"").arg(n).arg(QString::fromUtf8(field));
}

bool validName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > MaxFieldName)
        return false;
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

bool typeFromName(const QByteArray &name, FieldValue::Type *type)
{
    for (const auto t : {FieldValue::Type::Text, FieldValue::Type::Integer, FieldValue::Type::Real,
                         FieldValue::Type::Logical, FieldValue::Type::Bytes}) {
        if (name == FieldValue::typeName(t)) {
            *type = t;
            return true;
        }
    }
    return false;
}

// The reason a list of declarations is unusable, or an empty text.
QString checkDecls(const QList<RecordDatabase::FieldDecl> &fields)
{
    if (fields.isEmpty() || fields.size() > MaxFields)
        return QStringLiteral("a database needs 1 to %1 fields").arg(MaxFields);
    QSet<QByteArray> seen;
    for (const auto &decl : fields) {
        const QString name = QString::fromUtf8(decl.name);
        if (!validName(decl.name))
            return QStringLiteral("invalid field name \"%1\"").arg(name);
        if (decl.type == FieldValue::Type::Null)
            return QStringLiteral("field \"%1\" has no type").arg(name);
        if (seen.contains(decl.name))
            return QStringLiteral("field \"%1\" is declared twice").arg(name);
        seen.insert(decl.name);
    }
    return {};
}

QByteArray columnName(const QByteArray &field)
{
    return "\"f_" + field + '"';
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

// Associated data of a sealed cell: its record number and field name.
int cellAd(unsigned char *ad, qint64 n, const QByteArray &field)
{
    qToLittleEndian(n, ad);
    std::memcpy(ad + 8, field.constData(), size_t(field.size()));
    return 8 + int(field.size());
}

QByteArray seal(const unsigned char *key, qint64 n, const QByteArray &field, char tag, const QByteArray &data)
{
    QByteArray plain(1 + data.size(), Qt::Uninitialized);
    plain[0] = tag;
    std::memcpy(plain.data() + 1, data.constData(), size_t(data.size()));
    QByteArray out(NonceBytes + plain.size() + TagBytes, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    randombytes_buf(o, NonceBytes);
    unsigned char ad[8 + MaxFieldName];
    const int adLen = cellAd(ad, n, field);
    unsigned long long sealedLen = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(o + NonceBytes, &sealedLen,
                                               reinterpret_cast<const unsigned char *>(plain.constData()),
                                               quint64(plain.size()), ad, quint64(adLen), nullptr, o, key);
    return out;
}

// Opens a sealed value into *tag and *data; false if it was damaged, moved or sealed with another key.
bool unseal(const unsigned char *key, qint64 n, const QByteArray &field, const void *blob, int len,
            std::vector<unsigned char> &scratch, char *tag, QByteArray *data)
{
    if (len < NonceBytes + 1 + TagBytes)
        return false;
    const auto *b = static_cast<const unsigned char *>(blob);
    scratch.resize(size_t(len - NonceBytes - TagBytes));
    unsigned char ad[8 + MaxFieldName];
    const int adLen = cellAd(ad, n, field);
    unsigned long long plainLen = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(scratch.data(), &plainLen, nullptr, b + NonceBytes,
                                                   quint64(len - NonceBytes), ad, quint64(adLen), b, key) != 0)
        return false;
    *tag = char(scratch[0]);
    *data = QByteArray(reinterpret_cast<const char *>(scratch.data() + 1), qsizetype(plainLen - 1));
    return true;
}

struct KeyFree
{
    void operator()(unsigned char *k) const { sodium_free(k); }
};
// Held in guarded, locked memory that sodium_free wipes.
using SecretKey = std::unique_ptr<unsigned char, KeyFree>;

SecretKey deriveKey(const QByteArray &password, const QByteArray &salt, qint64 ops, qint64 mem)
{
    SecretKey key(static_cast<unsigned char *>(sodium_malloc(KeyBytes)));
    if (!key)
        return {};
    if (crypto_pwhash(key.get(), KeyBytes, password.constData(), quint64(password.size()),
                      reinterpret_cast<const unsigned char *>(salt.constData()), quint64(ops), size_t(mem),
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return key;
}

// Runs sql and hands each row to onRow, which may stop the run with a reason.
// Returns the reason of the failure, or an empty text.
QString eachRow(sqlite3 *db, const char *sql, const std::function<QString(sqlite3_stmt *)> &onRow)
{
    sqlite3_stmt *raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    const Stmt stmt(raw);
    if (rc != SQLITE_OK)
        return sqliteReason(rc, db);
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        if (QString why = onRow(raw); !why.isEmpty())
            return why;
    }
    return rc == SQLITE_DONE ? QString() : sqliteReason(rc, db);
}

QByteArray columnBytes(sqlite3_stmt *stmt, int col)
{
    const void *p = sqlite3_column_blob(stmt, col);
    return QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(stmt, col));
}

// Only our three tables and the indexes SQLite makes for their unique keys are allowed: a file
// with triggers or views of its own is not ours, and would run its code on our writes.
QString checkObjects(sqlite3 *db)
{
    const QSet<QByteArray> allowed = {"table meta", "table fields", "table records",
                                      "index sqlite_autoindex_meta_1", "index sqlite_autoindex_fields_1"};
    int tables = 0;
    const QString why = eachRow(db, "SELECT type, name FROM sqlite_master", [&](sqlite3_stmt *s) {
        const QByteArray object = columnBytes(s, 0) + ' ' + columnBytes(s, 1);
        if (!allowed.contains(object))
            return notOurs(QStringLiteral("unexpected %1").arg(QString::fromUtf8(object)));
        tables += object.startsWith("table ") ? 1 : 0;
        return QString();
    });
    if (why.isEmpty() && tables != 3)
        return notOurs(QStringLiteral("its tables are missing"));
    return why;
}

QString checkFormat(sqlite3 *db)
{
    QByteArray format;
    qint64 version = -1;
    const QString why = eachRow(db, "SELECT key, value FROM meta WHERE key IN ('format', 'version')",
                                [&](sqlite3_stmt *s) {
                                    if (columnBytes(s, 0) == "format")
                                        format = columnBytes(s, 1);
                                    else if (sqlite3_column_type(s, 1) == SQLITE_INTEGER)
                                        version = sqlite3_column_int64(s, 1);
                                    return QString();
                                });
    if (!why.isEmpty())
        return why;
    if (format != FormatName)
        return notOurs(QStringLiteral("no format mark"));
    if (version != FormatVersion)
        return QStringLiteral("unsupported format version %1").arg(version);
    return {};
}

QString readFields(sqlite3 *db, QList<RecordDatabase::FieldDecl> *fields)
{
    const QString why = eachRow(db, "SELECT pos, name, type FROM fields ORDER BY pos", [&](sqlite3_stmt *s) {
        RecordDatabase::FieldDecl decl{columnBytes(s, 1), FieldValue::Type::Null};
        if (sqlite3_column_int64(s, 0) != fields->size() + 1 || !typeFromName(columnBytes(s, 2), &decl.type))
            return damaged(QStringLiteral("bad field declaration"));
        fields->append(decl);
        return QString();
    });
    if (!why.isEmpty())
        return why;
    if (const QString bad = checkDecls(*fields); !bad.isEmpty())
        return damaged(bad);
    return {};
}

QString checkColumns(sqlite3 *db, const QList<RecordDatabase::FieldDecl> &fields)
{
    QSet<QByteArray> expected;
    for (const auto &decl : fields)
        expected.insert("f_" + decl.name);
    QSet<QByteArray> found;
    bool recordKey = false;
    const QString why = eachRow(db, "PRAGMA table_info(records)", [&](sqlite3_stmt *s) {
        const QByteArray name = columnBytes(s, 1);
        if (name == "rec")
            recordKey = columnBytes(s, 2) == "INTEGER" && sqlite3_column_int(s, 5) == 1;
        else
            found.insert(name);
        return QString();
    });
    if (!why.isEmpty())
        return why;
    if (!recordKey || found != expected)
        return damaged(QStringLiteral("the record table does not match the field declarations"));
    return {};
}

QString readCount(sqlite3 *db, int *count)
{
    return eachRow(db, "SELECT count(*), coalesce(min(rec), 1), coalesce(max(rec), 0) FROM records",
                   [&](sqlite3_stmt *s) {
                       const qint64 rows = sqlite3_column_int64(s, 0);
                       const qint64 last = sqlite3_column_int64(s, 2);
                       if (sqlite3_column_int64(s, 1) != 1 || rows != last || last > INT_MAX)
                           return damaged(QStringLiteral("the records are not numbered 1 to %1").arg(rows));
                       *count = int(rows);
                       return QString();
                   });
}

void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

enum Op { ReadField, WriteField, ReadRecord, InsertBlank, UpdateRecord, InsertMeta };

// The key parameters a protected file keeps beside its records, readable without the key.
struct KeyParams
{
    bool isProtected = false;
    QByteArray salt;
    qint64 opsLimit = 0;
    qint64 memLimit = 0;
    QByteArray verifier;
};

QString readKeyParams(sqlite3 *db, KeyParams *params)
{
    int found = 0;
    const QString why = eachRow(db, "SELECT key, value FROM meta WHERE key IN ('salt', 'opslimit', 'memlimit', "
                                    "'verifier')",
                                [&](sqlite3_stmt *s) {
                                    const QByteArray key = columnBytes(s, 0);
                                    ++found;
                                    if (key == "salt")
                                        params->salt = columnBytes(s, 1);
                                    else if (key == "verifier")
                                        params->verifier = columnBytes(s, 1);
                                    else if (key == "opslimit")
                                        params->opsLimit = sqlite3_column_int64(s, 1);
                                    else
                                        params->memLimit = sqlite3_column_int64(s, 1);
                                    return QString();
                                });
    if (!why.isEmpty() || found == 0)
        return why;
    params->isProtected = true;
    // Bounded so that a damaged file cannot make us allocate or compute without limit.
    const bool sane = found == 4 && params->salt.size() == SaltBytes &&
                      params->verifier.size() == NonceBytes + 1 + int(qstrlen(VerifierText)) + TagBytes &&
                      params->opsLimit >= qint64(crypto_pwhash_OPSLIMIT_MIN) &&
                      params->opsLimit <= qint64(crypto_pwhash_OPSLIMIT_SENSITIVE) &&
                      params->memLimit >= qint64(crypto_pwhash_MEMLIMIT_MIN) &&
                      params->memLimit <= qint64(crypto_pwhash_MEMLIMIT_MODERATE);
    return sane ? QString() : damaged(QStringLiteral("bad key parameters"));
}

} // namespace

// What a file says about itself, read without its key.
struct RecordDatabase::Layout
{
    QList<FieldDecl> fields;
    int count = 0;
    KeyParams key;
};

struct RecordDatabase::Private
{
    sqlite3 *db = nullptr;
    QList<FieldDecl> fields;
    QList<QByteArray> columns;
    int count = 0;
    int depth = 0;        // live Transaction guards
    quint64 session = 0;  // changes at every open and close, so stale guards and scans can tell
    bool probe = false;   // opened by inspect() only to read
    SecretKey key;        // null while the file is unprotected
    QHash<int, sqlite3_stmt *> statements;
    std::vector<unsigned char> scratch;

    sqlite3_stmt *statement(Op op, int field = 0);
    QByteArray sqlFor(Op op, int field) const;
    QByteArray placeholders(int first) const;
    void finalizeAll();
};

QByteArray RecordDatabase::Private::placeholders(int first) const
{
    QByteArray out;
    for (int i = 0; i < columns.size(); ++i)
        out += (i ? ",?" : "?") + QByteArray::number(first + i);
    return out;
}

QByteArray RecordDatabase::Private::sqlFor(Op op, int field) const
{
    switch (op) {
    case ReadField:
        return "SELECT " + columns[field] + " FROM records WHERE rec=?1";
    case WriteField:
        return "UPDATE records SET " + columns[field] + "=?2 WHERE rec=?1";
    case ReadRecord:
        return "SELECT " + columns.join(',') + " FROM records WHERE rec=?1";
    case InsertBlank:
        return "INSERT INTO records(rec," + columns.join(',') + ") VALUES(?1," + placeholders(2) + ')';
    case UpdateRecord:
        return "UPDATE records SET (" + columns.join(',') + ")=(" + placeholders(2) + ") WHERE rec=?1";
    case InsertMeta:
        return "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)";
    }
    return {};
}

sqlite3_stmt *RecordDatabase::Private::statement(Op op, int field)
{
    const int id = int(op) << 16 | field;
    if (sqlite3_stmt *s = statements.value(id))
        return s;
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v3(db, sqlFor(op, field).constData(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
        SQLITE_OK)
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
    const int rc = sqlite3_open_v2(file.constData(), &db, flags, nullptr);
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

bool RecordDatabase::loadLayout(Layout *layout)
{
    QString why = checkObjects(d->db);
    if (why.isEmpty())
        why = checkFormat(d->db);
    if (why.isEmpty())
        why = readFields(d->db, &layout->fields);
    if (why.isEmpty())
        why = checkColumns(d->db, layout->fields);
    if (why.isEmpty())
        why = readCount(d->db, &layout->count);
    if (why.isEmpty())
        why = readKeyParams(d->db, &layout->key);
    if (!why.isEmpty())
        return fail(why);
    d->fields = layout->fields;
    d->columns.clear();
    for (const auto &decl : std::as_const(d->fields))
        d->columns.append(columnName(decl.name));
    d->count = layout->count;
    return true;
}

bool RecordDatabase::unlock(const Layout &layout, const QByteArray &password)
{
    const KeyParams &params = layout.key;
    if (!params.isProtected)
        return true;
    if (!sodiumReady())
        return fail(QStringLiteral("the cryptography library failed to start"));
    SecretKey key = deriveKey(password, params.salt, params.opsLimit, params.memLimit);
    if (!key)
        return fail(QStringLiteral("not enough memory to derive the key"));
    char tag = 0;
    QByteArray text;
    const bool right = unseal(key.get(), 0, VerifierField, params.verifier.constData(), int(params.verifier.size()),
                              d->scratch, &tag, &text) &&
                       tag == TextTag && text == VerifierText;
    if (!right)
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
    return exec("PRAGMA synchronous=NORMAL") && exec("PRAGMA cell_size_check=ON");
}

bool RecordDatabase::exec(const char *sql) const
{
    const int rc = sqlite3_exec(d->db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? true : failSqlite(rc, QString::fromUtf8(sql));
}

bool RecordDatabase::buildSchema(const QList<FieldDecl> &fields)
{
    QByteArray records = "CREATE TABLE records(rec INTEGER PRIMARY KEY";
    for (const auto &decl : fields)
        records += ',' + columnName(decl.name); // no declared type: values keep the type they are given
    records += ')';
    if (!exec("BEGIN") || !exec("CREATE TABLE meta(key TEXT PRIMARY KEY, value)") ||
        !exec("CREATE TABLE fields(pos INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, type TEXT NOT NULL)") ||
        !exec(records.constData()))
        return false;
    QByteArray sql = "INSERT INTO meta VALUES('format', '" + QByteArray(FormatName) + "'), ('version', " +
                     QByteArray::number(FormatVersion) + ");INSERT INTO fields VALUES";
    for (int i = 0; i < fields.size(); ++i) {
        sql += (i ? ",(" : "(") + QByteArray::number(i + 1) + ",'" + fields[i].name + "','" +
               FieldValue::typeName(fields[i].type) + "')";
    }
    return exec(sql.constData()) && exec("COMMIT");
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
    Layout layout;
    if (openConnection(SQLITE_OPEN_READWRITE) && buildSchema(fields) && loadLayout(&layout) && configure())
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
    Layout layout;
    if (checkFile() && openConnection(SQLITE_OPEN_READWRITE) && loadLayout(&layout) && unlock(layout, password) &&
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
    Layout layout;
    // Read-write although it only reads: a read-only connection leaves -wal and -shm files behind,
    // which SQLite removes when the last read-write connection closes.
    const bool ok = probe.checkFile() && probe.openConnection(SQLITE_OPEN_READWRITE) && probe.loadLayout(&layout);
    probe.close();
    if (error)
        *error = ok ? QString() : probe.m_error;
    if (count)
        *count = ok ? layout.count : 0;
    if (isProtected)
        *isProtected = ok && layout.key.isProtected;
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

bool RecordDatabase::decodeCell(sqlite3_stmt *stmt, int col, int n, int field, FieldValue *out) const
{
    const FieldDecl &decl = d->fields[field];
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(stmt, col);
        *out = decl.type == FieldValue::Type::Logical ? FieldValue::logical(v != 0) : FieldValue::integer(v);
        return true;
    }
    case SQLITE_FLOAT:
        *out = FieldValue::real(sqlite3_column_double(stmt, col));
        return true;
    case SQLITE_TEXT: {
        if (d->key)
            return fail(cellText(n, decl.name) + QStringLiteral(" is not sealed in a protected file"));
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
        *out = FieldValue::text(QByteArray(text, sqlite3_column_bytes(stmt, col)));
        return true;
    }
    case SQLITE_BLOB:
        return decodeBlob(stmt, col, n, decl.name, out);
    default:
        return fail(cellText(n, decl.name) + QStringLiteral(" holds no value"));
    }
}

bool RecordDatabase::decodeBlob(sqlite3_stmt *stmt, int col, int n, const QByteArray &field, FieldValue *out) const
{
    if (!d->key) {
        *out = FieldValue::bytes(columnBytes(stmt, col));
        return true;
    }
    const void *blob = sqlite3_column_blob(stmt, col);
    char tag = 0;
    QByteArray data;
    if (unseal(d->key.get(), n, field, blob, sqlite3_column_bytes(stmt, col), d->scratch, &tag, &data) &&
        (tag == TextTag || tag == BytesTag)) {
        *out = tag == TextTag ? FieldValue::text(data) : FieldValue::bytes(data);
        return true;
    }
    return fail(cellText(n, field) + QStringLiteral(" cannot be decrypted (damaged, or moved from another cell)"));
}

bool RecordDatabase::decodeRow(sqlite3_stmt *stmt, int firstColumn, int n, QList<FieldValue> *values) const
{
    values->resize(d->fields.size());
    for (int f = 0; f < d->fields.size(); ++f) {
        if (!decodeCell(stmt, firstColumn + f, n, f, &(*values)[f]))
            return false;
    }
    return true;
}

bool RecordDatabase::bindValue(sqlite3_stmt *stmt, int index, int n, int field, const FieldValue &value,
                               const unsigned char *key) const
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
        if (key) {
            const QByteArray sealed = seal(key, n, name, isText ? TextTag : BytesTag, data);
            rc = sqlite3_bind_blob64(stmt, index, sealed.constData(), quint64(sealed.size()), SQLITE_TRANSIENT);
        } else if (isText) {
            rc = sqlite3_bind_text64(stmt, index, data.isEmpty() ? "" : data.constData(), quint64(data.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            // A null pointer would bind NULL rather than empty bytes.
            rc = data.isEmpty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                                : sqlite3_bind_blob64(stmt, index, data.constData(), quint64(data.size()),
                                                      SQLITE_TRANSIENT);
        }
        break;
    }
    }
    return rc == SQLITE_OK ? true : failSqlite(rc, cellText(n, name));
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
                    decodeCell(stmt, 0, n, f, &value);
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
    const QByteArray sql = "SELECT rec," + d->columns.join(',') + " FROM records WHERE rec>=?1 ORDER BY rec";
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
    sqlite3_stmt *stmt = d->statement(WriteField, f);
    if (!stmt)
        return failSqlite(sqlite3_errcode(d->db), what);
    sqlite3_bind_int64(stmt, 1, n);
    if (!bindValue(stmt, 2, n, f, value, d->key.get())) {
        sqlite3_clear_bindings(stmt);
        return false;
    }
    return runStatement(stmt, what);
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
    sqlite3_bind_int64(stmt, 1, n);
    for (int f = 0; f < d->fields.size(); ++f) {
        if (!bindValue(stmt, f + 2, n, f, blankValue(d->fields[f].type), d->key.get())) {
            sqlite3_clear_bindings(stmt);
            return 0;
        }
    }
    if (!runStatement(stmt, what))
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

bool RecordDatabase::resealAll(const unsigned char *newKey)
{
    sqlite3_stmt *update = d->statement(UpdateRecord);
    if (!update)
        return failSqlite(sqlite3_errcode(d->db), QStringLiteral("re-sealing the records"));
    QList<FieldValue> values;
    for (int n = 1; n <= d->count; ++n) {
        if (!readRecordWith(n, &values))
            return false;
        sqlite3_bind_int64(update, 1, n);
        for (int f = 0; f < d->fields.size(); ++f) {
            if (!bindValue(update, f + 2, n, f, values[f], newKey)) {
                sqlite3_clear_bindings(update);
                return false;
            }
        }
        if (!runStatement(update, QStringLiteral("re-sealing record %1").arg(n)))
            return false;
    }
    return true;
}

bool RecordDatabase::writeKeyMeta(const QByteArray &salt, const unsigned char *newKey)
{
    if (!exec("DELETE FROM meta WHERE key IN ('salt', 'opslimit', 'memlimit', 'verifier')"))
        return false;
    if (!newKey)
        return true;
    sqlite3_stmt *stmt = d->statement(InsertMeta);
    if (!stmt)
        return failSqlite(sqlite3_errcode(d->db), QStringLiteral("storing the key parameters"));
    const QByteArray verifier = seal(newKey, 0, VerifierField, TextTag, VerifierText);
    const auto put = [&](const char *key, const QByteArray *blob, qint64 number) {
        sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
        if (blob)
            sqlite3_bind_blob64(stmt, 2, blob->constData(), quint64(blob->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_int64(stmt, 2, number);
        return runStatement(stmt, QStringLiteral("storing the key parameters"));
    };
    return put("salt", &salt, 0) && put("verifier", &verifier, 0) &&
           put("opslimit", nullptr, qint64(crypto_pwhash_OPSLIMIT_INTERACTIVE)) &&
           put("memlimit", nullptr, qint64(crypto_pwhash_MEMLIMIT_INTERACTIVE));
}

bool RecordDatabase::setPassword(const QByteArray &newPassword)
{
    m_error.clear();
    if (!checkOpen())
        return false;
    if (d->depth > 0)
        return fail(QStringLiteral("the password cannot be changed inside a transaction"));
    if (!sodiumReady())
        return fail(QStringLiteral("the cryptography library failed to start"));
    SecretKey newKey;
    QByteArray salt;
    if (!newPassword.isEmpty()) {
        salt.resize(SaltBytes);
        randombytes_buf(salt.data(), size_t(salt.size()));
        newKey = deriveKey(newPassword, salt, qint64(crypto_pwhash_OPSLIMIT_INTERACTIVE),
                           qint64(crypto_pwhash_MEMLIMIT_INTERACTIVE));
        if (!newKey)
            return fail(QStringLiteral("not enough memory to derive the key"));
    }
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    if (!resealAll(newKey.get()) || !writeKeyMeta(salt, newKey.get()) || !exec("COMMIT")) {
        const QString error = m_error;
        if (!sqlite3_get_autocommit(d->db))
            exec("ROLLBACK");
        m_error = error;
        return false;
    }
    d->key = std::move(newKey);
    purgeOldContent();
    return true;
}

// Old values (plain text, or sealed with the old key) stay behind in free pages after re-sealing;
// rebuilding the file drops them. The new password is already in force, so a failure here is
// left in errorString() without failing the change.
void RecordDatabase::purgeOldContent()
{
    if (exec("VACUUM"))
        sqlite3_wal_checkpoint_v2(d->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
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
