#include "transfer/collectionreplace.h"

#include "store/recorddatabase.h"
#include "store/savefile.h"

#include <QSaveFile>

#include <memory>

namespace {

// The fields that a file's declared names (in declaration order) stand for; false when a name is none.
bool fieldsNamed(const QList<RecordDatabase::FieldDecl> &decls, QList<Field> *fields)
{
    fields->clear();
    for (const RecordDatabase::FieldDecl &decl : decls) {
        int f = 0;
        while (f < FieldCount && decl.name != fieldName(Field(f)))
            ++f;
        if (f == FieldCount)
            return false;
        fields->append(Field(f));
    }
    return true;
}

// A record's values in that order, as RecordDatabase::appendRecord() takes them.
void storedValues(const EntryRecord &r, const QList<Field> &fields, QList<FieldValue> *values)
{
    values->resize(fields.size());
    for (qsizetype i = 0; i < fields.size(); ++i)
        (*values)[i] = storedValue(r, fields[i]);
}

// A whole-file replacement written in full beside its target and moved into place by commit(), so
// that it can wait for another change to succeed first. Dropped unless committed.
class StagedFile
{
public:
    explicit StagedFile(const QString &path) : m_file(path) { m_file.setDirectWriteFallback(false); }
    ~StagedFile()
    {
        if (m_file.isOpen())
            m_file.cancelWriting();
    }

    bool write(const QByteArray &data, QString *error)
    {
        // Unbuffered and flushed here, so a write error shows now and not as a short file at commit.
        QString reason;
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            reason = m_file.errorString();
        else if (!writeAll(&m_file, data, &reason) || !m_file.flush())
            reason = reason.isEmpty() ? m_file.errorString() : reason;
        else if (m_file.size() != data.size())
            reason = QStringLiteral("%1 of %2 bytes written").arg(m_file.size()).arg(data.size());
        if (!reason.isEmpty())
            *error = QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), reason);
        return reason.isEmpty();
    }
    bool commit(QString *error)
    {
        if (m_file.commit())
            return true;
        *error = QStringLiteral("Cannot save %1: %2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }

private:
    QSaveFile m_file;
};

} // namespace

bool CollectionReplace::replace(RecordDatabase &db, const DataFolder &folder, std::span<const EntryRecord> records,
                                const IconList &large, const IconList &small, const Progress &progress, QString *error)
{
    QString scratch;
    if (!error)
        error = &scratch;
    StagedFile largeFile(folder.largeListPath());
    StagedFile smallFile(folder.smallListPath());
    if (!largeFile.write(large.writeWithHeader(), error) || !smallFile.write(small.writeWithHeader(), error))
        return false;
    {
        RecordDatabase::Transaction transaction(db);
        if (!transaction.isActive()) {
            *error = db.errorString();
            return false;
        }
        if (!CollectionReplace::writeRecords(db, records, progress, error))
            return false;
        if (!transaction.commit()) {
            *error = db.errorString();
            return false;
        }
    }
    // Renames within the folder; the records are in, so only a rename refused now can part the two.
    return largeFile.commit(error) && smallFile.commit(error);
}

bool CollectionReplace::writeRecords(RecordDatabase &db, std::span<const EntryRecord> records, const Progress &progress,
                                     QString *error)
{
    QList<Field> fields;
    if (!fieldsNamed(db.fields(), &fields) || fields.size() != FieldCount) {
        *error = QStringLiteral("%1: the file does not declare the collection's fields").arg(db.path());
        return false;
    }
    if (!db.clear()) {
        *error = db.errorString();
        return false;
    }
    const int total = int(records.size());
    QList<FieldValue> values;
    for (int n = 1; n <= total; ++n) {
        storedValues(records[size_t(n - 1)], fields, &values);
        if (db.appendRecord(values) != n) {
            *error = db.errorString();
            return false;
        }
        if (progress && (n % ProgressEvery == 0 || n == total) && !progress(n, total)) {
            *error = QStringLiteral("the import was stopped; nothing was changed");
            return false;
        }
    }
    return true;
}
