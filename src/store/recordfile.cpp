#include "store/recorddatabase_p.h"

// RecordDatabase: creating, opening, checking, inspecting and closing its file.

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

using namespace RecordSchema;

namespace {

void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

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

bool RecordDatabase::open(const QString &path, const QByteArray &password, Access access)
{
    close();
    m_path = path;
    m_error.clear();
    (void)access; // read-only opening comes next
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
