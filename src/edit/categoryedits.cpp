#include "edit/categoryedits.h"
#include "store/entryrecord.h"

#include "edit/freerecords.h"
#include "edit/liveentries.h"
#include "edit/pickup.h"
#include "search/searchkey.h"
#include "store/collectionwriter.h"
#include "store/iconlists.h"
#include "store/recordlists.h"

#include <vector>

CategoryEdits::CategoryEdits(CollectionWriter &writer, IconLists &icons) : m_writer(writer), m_icons(icons) {}

bool CategoryEdits::fail(const QString &message)
{
    m_error = message;
    return false;
}

int CategoryEdits::create(const QByteArray &name, const QByteArray &currentPath, bool firstPickup)
{
    if (name.isEmpty()) {
        fail(QStringLiteral("a category needs a name"));
        return 0;
    }
    const EntryTable &table = m_writer.table();
    CollectionWriter::Batch batch(m_writer);
    int n = FreeRecords::findFirst(table);
    if (n == 0)
        n = m_writer.appendBlank();
    const bool ok =
        n != 0 && m_writer.setText(n, Field::Title, name) && m_writer.setText(n, Field::AddressOrChildren, "u") &&
        m_writer.setText(n, Field::Remark, QByteArray()) &&
        m_writer.setText(n, Field::SearchKey, MakeSearchKey(name)) && m_writer.setText(n, Field::Path, currentPath) &&
        m_writer.setText(n, Field::SpareText, QByteArray()) && m_writer.setInt(n, Field::ListPosition, 0) &&
        m_writer.setInt(n, Field::ImageIndex, 0) && m_writer.setInt(n, Field::Parent, FixedRecords::NewItems) &&
        m_writer.setBool(n, Field::IsFree, false) && m_writer.setBool(n, Field::PickedUp, false);
    if (!ok) {
        fail(m_writer.errorString());
        return 0;
    }
    m_writer.setNumberInMemory(n, n);
    if (!Pickup::pickUp(m_writer, n, firstPickup) || !batch.commit()) {
        fail(m_writer.errorString());
        return 0;
    }
    return n;
}

bool CategoryEdits::rename(int n, const QByteArray &name)
{
    const EntryTable &table = m_writer.table();
    if (!LiveEntries::isCategory(table, n))
        return fail(QStringLiteral("record %1 is not a category").arg(n));
    if (name.isEmpty())
        return fail(QStringLiteral("a category needs a name"));
    CollectionWriter::Batch batch(m_writer);
    if (!m_writer.setText(n, Field::Title, name) || !m_writer.setText(n, Field::SearchKey, MakeSearchKey(name)) ||
        !batch.commit())
        return fail(m_writer.errorString());
    return true;
}

// The root, record 2, a held category and the categories on the navigation path (record 1's e, down
// to the category open behind a search) stay: freeing them would leave the path or the pick-up popup
// naming free records. Deleted here means "may be deleted".
CategoryEdits::Deletion CategoryEdits::deletable(int n)
{
    const EntryTable &table = m_writer.table();
    if (n == FixedRecords::Root) {
        fail(QStringLiteral("the root category is never deleted"));
        return Deletion::InUse;
    }
    if (!LiveEntries::isCategory(table, n)) {
        fail(QStringLiteral("record %1 is not a category").arg(n));
        return Deletion::Failed;
    }
    if (table.at(n).pickedUp) {
        fail(QStringLiteral("category %1 is held for put-down").arg(n));
        return Deletion::InUse;
    }
    if (RecordLists::pathNumbers(table.at(FixedRecords::Root).path).contains(n)) {
        fail(QStringLiteral("category %1 is on the path of the open category").arg(n));
        return Deletion::InUse;
    }
    return Deletion::Deleted;
}

CategoryEdits::Deletion CategoryEdits::removeIfEmpty(int n)
{
    m_freed = 0;
    const Deletion allowed = deletable(n);
    if (allowed != Deletion::Deleted)
        return allowed;
    if (RecordLists::uCount(m_writer.table().at(n).addressOrChildren) > 0) // an empty text counts as an empty list
        return Deletion::NotEmpty;
    return detachAndFree(n, false) ? Deletion::Deleted : Deletion::Failed;
}

CategoryEdits::Deletion CategoryEdits::removeWithContents(int n)
{
    m_freed = 0;
    const Deletion allowed = deletable(n);
    if (allowed != Deletion::Deleted)
        return allowed;
    return detachAndFree(n, true) ? Deletion::Deleted : Deletion::Failed;
}

bool CategoryEdits::detachAndFree(int n, bool withContents)
{
    m_slots.clear();
    {
        CollectionWriter::Batch batch(m_writer);
        const bool ok = LiveEntries::detachFromHolder(m_writer, n) &&
                        (withContents ? freeTree(n) : FreeRecords::release(m_writer, n)) &&
                        (!withContents || FreeRecords::purgeVisitLists(m_writer)) && batch.commit();
        if (!ok) {
            m_freed = 0;
            return fail(m_writer.errorString());
        }
    }
    if (!withContents)
        m_freed = 1;
    bool blanked = false;
    for (int j : std::as_const(m_slots))
        blanked = m_icons.blankSlot(j) || blanked;
    if (blanked)
        m_icons.save();
    return true;
}

// Frees root and everything below it, each sub-category's contents right after the sub-category.
// An explicit stack keeps deep trees off the call stack; a record met twice (a damaged list naming an
// entry again, or an ancestor) is freed once, and free records or the fixed records are never touched.
bool CategoryEdits::freeTree(int root)
{
    const EntryTable &table = m_writer.table();
    std::vector<char> seen(size_t(table.count()) + 1, 0);
    QList<int> stack{root};
    seen[size_t(root)] = 1;
    while (!stack.isEmpty()) {
        const int n = stack.takeLast();
        const QList<int> children =
            table.at(n).isCategory() ? RecordLists::childNumbers(table.at(n).addressOrChildren) : QList<int>();
        if (table.at(n).imageIndex > IconLists::PlainFrameIndex)
            m_slots.append(table.at(n).imageIndex);
        if (!FreeRecords::release(m_writer, n))
            return false;
        ++m_freed;
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            const int child = *it;
            if (child > 2 && table.contains(child) && !seen[size_t(child)] && !table.at(child).isFree) {
                seen[size_t(child)] = 1;
                stack.append(child);
            }
        }
    }
    return true;
}
