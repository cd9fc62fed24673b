#pragma once

#include "store/fieldvalue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct sqlite3;

// A database file of numbered records (1, 2, 3, ...) with named, typed fields, kept in SQLite.
// Text and bytes values are sealed with the password's key when the file is protected.
//
// Every write is its own transaction unless a Transaction guard is alive on the same database;
// then all writes inside it commit or roll back together.
class RecordDatabase
{
public:
    struct FieldDecl
    {
        QByteArray name;
        FieldValue::Type type;
    };

    RecordDatabase();
    ~RecordDatabase();
    RecordDatabase(const RecordDatabase &) = delete;
    RecordDatabase &operator=(const RecordDatabase &) = delete;

    // Creates a new, empty, unprotected database file with the given fields. Fails if the file exists.
    bool create(const QString &path, const QList<FieldDecl> &fields);
    // Opens an existing file. A protected file needs the right password; an unprotected one ignores it.
    bool open(const QString &path, const QByteArray &password = {});
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }

    // Tells whether a file is password-protected without needing its key. False on any error.
    static bool isProtected(const QString &path, QString *error = nullptr);

    QList<FieldDecl> fields() const;
    int count() const;

    // Reads field `field` of record n (1-based). On failure returns a Null value and sets errorString().
    FieldValue read(int n, const QByteArray &field) const;
    // Reads every field of record n in declaration order (one statement; the loader's fast path).
    bool readRecord(int n, QList<FieldValue> *values) const;
    // Visits every record in order with its fields in declaration order; stops early if visit returns false.
    bool forEachRecord(const std::function<bool(int n, const QList<FieldValue> &values)> &visit) const;

    bool write(int n, const QByteArray &field, const FieldValue &value);
    // Appends a blank record (texts empty, numbers 0, logicals false) and returns its number, or 0 on failure.
    int addBlank();
    // The first record from `from` upward for which the predicate holds over its values, or 0.
    int findFirst(int from, const std::function<bool(const QList<FieldValue> &values)> &predicate) const;
    // Removes every record.
    bool clear();
    // Re-seals every value with a key from the new password, in one transaction.
    // An empty password removes protection.
    bool setPassword(const QByteArray &newPassword);

    QString errorString() const { return m_error; }

    // Holds one transaction on a database for its lifetime; rolls back unless commit() succeeded.
    class Transaction
    {
    public:
        explicit Transaction(RecordDatabase &db);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        bool commit();
        bool isActive() const { return m_active; }

    private:
        RecordDatabase &m_db;
        bool m_active = false;
    };

private:
    struct Private;
    std::unique_ptr<Private> d;
    QString m_path;
    mutable QString m_error;
};
