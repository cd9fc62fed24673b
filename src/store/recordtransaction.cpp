#include "store/recorddatabase_p.h"

// RecordDatabase: the Transaction guard, and what a write does once SQLite dropped its transaction.

#include <sqlite3.h>

using namespace RecordSchema;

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
    // The outermost level rolls back with ROLLBACK: "ROLLBACK TO; RELEASE" would commit the restored
    // pages of a large transaction again, which rewrites the file's header (its change counter).
    if (!sqlite3_get_autocommit(m_db.d->db))
        m_db.exec(m_level == 1 ? "ROLLBACK" : ("ROLLBACK TO " + name + ";RELEASE " + name).constData());
    m_db.d->depth = m_level - 1;
    m_db.refreshCount();
    m_db.m_error = error;
}
