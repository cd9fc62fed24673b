#include "edit/bookmarkedits.h"
#include "store/entryrecord.h"

#include "edit/freerecords.h"
#include "edit/liveentries.h"
#include "search/searchkey.h"
#include "store/collectionwriter.h"
#include "store/iconlists.h"
#include "store/recordlists.h"

BookmarkEdits::Refusal BookmarkEdits::check(const QByteArray &title, const QByteArray &address)
{
    if (title.isEmpty())
        return Refusal::NoTitle;
    if (address.isEmpty())
        return Refusal::NoAddress;
    return Refusal::None;
}

BookmarkEdits::BookmarkEdits(CollectionWriter &writer, IconLists &icons) : m_writer(writer), m_icons(icons) {}

bool BookmarkEdits::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool BookmarkEdits::refuse(const BookmarkText &text)
{
    switch (check(text.title, text.address)) {
    case Refusal::NoTitle:
        return !fail(QStringLiteral("a bookmark needs a title"));
    case Refusal::NoAddress:
        return !fail(QStringLiteral("a bookmark needs an address"));
    case Refusal::None:
        break;
    }
    return false;
}

// Puts the captured picture into the icon lists for a bookmark whose image index is j and returns the
// index it ends up with; -1 (lists unchanged) if the lists cannot take it.
int BookmarkEdits::storePicture(int j, const IconCapture &icon)
{
    m_overwritten = -1;
    if (j > IconLists::PlainFrameIndex && j < m_icons.largeList().count()) {
        m_overwritten = j;
        m_oldLarge = m_icons.largeList().encoded(j);
        m_oldSmall = m_icons.smallList().encoded(j);
    }
    const int index = m_icons.setBookmarkPicture(j, icon.large, icon.small);
    if (index < 0) {
        m_overwritten = -1;
        fail(QStringLiteral("the picture could not be stored: the icon lists are not loaded or the picture "
                            "does not decode"));
    } else if (m_overwritten < 0) {
        // A new slot reaches both files before any record names it: a crash between the two writes then
        // leaves an unused slot, never a record whose image index lies beyond the lists on disk.
        m_icons.save();
        m_icons.waitForSaves();
    }
    return index;
}

// After a failed batch: the slot the picture overwrote gets its old picture back. A slot appended for
// the picture stays unused (slots are never removed), which harms nothing.
void BookmarkEdits::undoPicture()
{
    if (m_overwritten > IconLists::PlainFrameIndex)
        m_icons.setBookmarkPicture(m_overwritten, m_oldLarge, m_oldSmall);
    m_overwritten = -1;
}

int BookmarkEdits::add(const BookmarkText &text, const IconCapture &icon, const QByteArray &currentPath)
{
    if (refuse(text))
        return 0;
    const EntryTable &table = m_writer.table();
    if (!table.contains(FixedRecords::NewItems)) {
        fail(QStringLiteral("the collection has no new-items record"));
        return 0;
    }
    int n = FreeRecords::findFirst(table);
    int j = IconLists::PlainFrameIndex;
    if (!icon.isEmpty() && (j = storePicture(n ? table.at(n).imageIndex : IconLists::PlainFrameIndex, icon)) < 0)
        return 0;

    bool ok = true;
    {
        CollectionWriter::Batch batch(m_writer);
        if (n == 0)
            n = m_writer.appendBlank();
        ok = n != 0 && m_writer.setText(n, Field::Title, text.title) &&
             m_writer.setText(n, Field::AddressOrChildren, text.address) &&
             m_writer.setText(n, Field::Remark, text.remark) &&
             m_writer.setText(n, Field::SearchKey, MakeSearchKey(text.title)) &&
             m_writer.setText(n, Field::Path, currentPath) &&
             m_writer.setText(n, Field::SpareText, table.at(n).spareText) &&
             m_writer.setInt(n, Field::Parent, FixedRecords::NewItems) && m_writer.setInt(n, Field::ListPosition, 0) &&
             m_writer.setInt(n, Field::ImageIndex, j) && m_writer.setBool(n, Field::IsFree, false) &&
             m_writer.setText(FixedRecords::NewItems, Field::AddressOrChildren,
                              RecordLists::uPrepend(table.at(FixedRecords::NewItems).addressOrChildren, n));
        if (ok) {
            m_writer.setNumberInMemory(n, n);
            ok = batch.commit();
        }
    }
    if (!ok) {
        undoPicture();
        fail(m_writer.errorString());
        return 0;
    }
    if (!icon.isEmpty())
        m_icons.save();
    return n;
}

bool BookmarkEdits::save(int n, const BookmarkText &text, const IconCapture &icon)
{
    const EntryTable &table = m_writer.table();
    if (!LiveEntries::isBookmark(table, n))
        return fail(QStringLiteral("record %1 is not a bookmark").arg(n));
    if (refuse(text))
        return false;
    int j = table.at(n).imageIndex;
    if (!icon.isEmpty() && (j = storePicture(j, icon)) < 0)
        return false;

    bool ok = true;
    {
        CollectionWriter::Batch batch(m_writer);
        ok = m_writer.setText(n, Field::Title, text.title) &&
             m_writer.setText(n, Field::AddressOrChildren, text.address) &&
             m_writer.setText(n, Field::Remark, text.remark) &&
             m_writer.setText(n, Field::SearchKey, MakeSearchKey(text.title)) &&
             m_writer.setInt(n, Field::ImageIndex, j) && batch.commit();
    }
    if (!ok) {
        undoPicture();
        return fail(m_writer.errorString());
    }
    if (!icon.isEmpty())
        m_icons.save();
    return true;
}

bool BookmarkEdits::remove(int n)
{
    const EntryTable &table = m_writer.table();
    if (!LiveEntries::isBookmark(table, n))
        return fail(QStringLiteral("record %1 is not a bookmark").arg(n));
    const int j = table.at(n).imageIndex;
    {
        CollectionWriter::Batch batch(m_writer);
        const bool ok = LiveEntries::detachFromHolder(m_writer, n) && FreeRecords::release(m_writer, n) &&
                        FreeRecords::forgetVisits(m_writer, n) && batch.commit();
        if (!ok)
            return fail(m_writer.errorString());
    }
    if (m_icons.blankSlot(j))
        m_icons.save();
    return true;
}
