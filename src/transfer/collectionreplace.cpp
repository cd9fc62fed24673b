#include "transfer/collectionreplace.h"

#include "store/recorddatabase.h"
#include "store/savefile.h"

#include <QSaveFile>

#include <memory>

namespace {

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

bool writeRecords(RecordDatabase &db, std::span<const EntryRecord> records, const CollectionReplace::Progress &progress,
                  QString *error)
{
    const EntryRecord blank;
    const int total = int(records.size());
    if (!db.clear()) {
        *error = db.errorString();
        return false;
    }
    for (int n = 1; n <= total; ++n) {
        const EntryRecord &r = records[size_t(n - 1)];
        bool ok = db.addBlank() == n;
        for (int f = 0; ok && f < FieldCount; ++f) {
            const FieldValue value = storedValue(r, Field(f));
            if (!(value == storedValue(blank, Field(f))))
                ok = db.write(n, fieldName(Field(f)), value);
        }
        if (!ok) {
            *error = db.errorString();
            return false;
        }
        if (progress && (n % CollectionReplace::ProgressEvery == 0 || n == total) && !progress(n, total)) {
            *error = QStringLiteral("the import was stopped; nothing was changed");
            return false;
        }
    }
    return true;
}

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
        if (!writeRecords(db, records, progress, error))
            return false;
        if (!transaction.commit()) {
            *error = db.errorString();
            return false;
        }
    }
    // Renames within the folder; the records are in, so only a rename refused now can part the two.
    return largeFile.commit(error) && smallFile.commit(error);
}
