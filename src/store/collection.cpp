#include "store/collection.h"

#include "store/collectionloader.h"

namespace {

// What the first screen takes for granted: record 1 is the root category (its e holds the stored
// path) and record 2 the category of new items (its b and d are lists). The lists and the path are
// read with checks everywhere; these two records are not, so a file without them is damaged.
QString fixedRecordsProblem(const EntryTable &table)
{
    if (table.count() < 2)
        return QStringLiteral("the collection holds %1 records and lacks its fixed records 1 and 2").arg(table.count());
    for (int n : {1, 2}) {
        const EntryRecord &r = table.at(n);
        if (r.isFree)
            return QStringLiteral("record %1, a fixed category, is marked free").arg(n);
        if (!r.isCategory())
            return QStringLiteral("record %1, a fixed category, has image index %2 where 0 belongs")
                .arg(n)
                .arg(r.imageIndex);
    }
    return {};
}

} // namespace

Collection::Collection(const DataFolder &folder) : m_folder(folder), m_writer(m_db, m_table) {}

bool Collection::open(const QByteArray &password)
{
    // A database still open is closed first, which folds its journal in; if that fails, the reason
    // is kept rather than lost behind a reopening.
    if (m_db.isOpen() && !m_db.close()) {
        m_error = m_db.errorString();
        return false;
    }
    if (!m_db.open(m_folder.collectionPath(), password)) {
        m_error = m_db.errorString();
        return false;
    }
    return true;
}

bool Collection::load(const std::function<void(int, int)> &progress)
{
    // The icon lists come first, so rows of held entries can show their pictures at once.
    m_iconsError.clear();
    // The loader replaces the table; the index follows once it is complete.
    m_writer.setAddressIndex(nullptr);
    if (!m_icons.load(m_folder.smallListPath(), m_folder.largeListPath()))
        m_iconsError = m_icons.errorString();
    CollectionLoader loader;
    if (!loader.load(m_db, &m_table, progress)) {
        m_error = loader.errorString();
        return false;
    }
    if (const QString problem = fixedRecordsProblem(m_table); !problem.isEmpty()) {
        m_error = QStringLiteral("%1: %2").arg(m_db.path(), problem);
        return false;
    }
    m_heldAtLoad = loader.heldRecords();
    m_addresses.build(m_table);
    m_writer.setAddressIndex(&m_addresses);
    return true;
}
