#include "store/collection.h"

#include "store/collectionloader.h"

Collection::Collection(const DataFolder &folder) : m_folder(folder), m_writer(m_db, m_table) {}

bool Collection::open(const QByteArray &password)
{
    m_db.close();
    if (!m_db.open(m_folder.collectionPath(), password)) {
        m_error = m_db.errorString();
        return false;
    }
    return true;
}

bool Collection::load(const std::function<void(int, int)> &progress)
{
    // The icon lists come first, so rows of held entries can show their pictures at once.
    m_icons.load(m_folder.smallListPath(), m_folder.largeListPath());
    CollectionLoader loader;
    if (!loader.load(m_db, &m_table, progress)) {
        m_error = loader.errorString();
        return false;
    }
    m_heldAtLoad = loader.heldRecords();
    return true;
}
