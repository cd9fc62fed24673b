#include "transfer/netscapeimport.h"

#include "artwork/artwork.h"
#include "search/searchkey.h"
#include "store/collectionwriter.h"
#include "store/iconlist.h"
#include "store/iconlists.h"
#include "store/recordlists.h"
#include "transfer/parentsandpaths.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>

namespace {

// Writes every field of r that differs from a blank record into record n.
bool writeRecord(CollectionWriter &writer, int n, EntryRecord r)
{
    const EntryRecord blank;
    for (int i = 0; i < FieldCount; ++i) {
        const Field f = Field(i);
        if (storedValue(r, f) == storedValue(blank, f))
            continue;
        bool ok = false;
        switch (fieldKind(f)) {
        case FieldKind::Text:
            ok = writer.setText(n, f, *textMember(r, f));
            break;
        case FieldKind::Integer:
            ok = writer.setInt(n, f, *integerMember(r, f));
            break;
        case FieldKind::Logical:
            ok = writer.setBool(n, f, *logicalMember(r, f));
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// The records to append: the category first, then one per item in the item order, with children lists,
// search keys, parents and paths set. records is the whole collection so far; the new ones go after it.
void buildRecords(std::vector<EntryRecord> &records, const QByteArray &name, std::span<const NetscapeItem> items,
                  std::span<const int> images)
{
    const int category = int(records.size()) + 1;
    const auto numberOf = [category](int item) { return item < 0 ? category : category + 1 + item; };
    std::vector<QList<int>> children(items.size() + 1);
    for (size_t i = 0; i < items.size(); ++i) {
        const int slot = items[i].parent + 1; // the top level (-1) is slot 0
        children[size_t(slot)].append(numberOf(int(i)));
    }
    EntryRecord head;
    head.title = name;
    head.addressOrChildren = RecordLists::uJoin(children[0]);
    records.push_back(head);
    for (size_t i = 0; i < items.size(); ++i) {
        const NetscapeItem &item = items[i];
        EntryRecord r;
        r.title = item.title;
        r.addressOrChildren = item.isFolder ? RecordLists::uJoin(children[i + 1]) : item.address;
        r.remark = item.isFolder ? QByteArray() : item.remark;
        r.imageIndex = item.isFolder ? 0 : images[i];
        records.push_back(std::move(r));
    }
    records[0].addressOrChildren = RecordLists::uAppend(records[0].addressOrChildren, {category});
    for (size_t n = size_t(category); n <= records.size(); ++n) {
        records[n - 1].number = int(n);
        records[n - 1].searchKey = MakeSearchKey(records[n - 1].title);
    }
    records[size_t(category - 1)].parent = FixedRecords::Root;
    SetParents(records, category);
    for (size_t n = size_t(category); n <= records.size(); ++n)
        records[n - 1].path = PathOf(records, int(n));
}

} // namespace

namespace NetscapeImport {

QByteArray categoryName(const QString &filePath)
{
    const QFileInfo info(filePath);
    const QString base = info.completeBaseName();
    return (base.isEmpty() ? info.fileName() : base).toUtf8();
}

QRect iconBox(int side)
{
    // The geometry of the bookmark editor's icon boxes inside its two frames.
    return side == IconLists::SmallSize ? QRect(1, 1, 24, 24) : QRect(5, 5, 34, 34);
}

QImage framedIcon(const QImage &icon, int side)
{
    QImage out(side, side, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, artwork::plainFrame(side));
    const QRect box = iconBox(side);
    const QImage fitted = icon.scaled(box.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.drawImage(box.x() + (box.width() - fitted.width()) / 2, box.y() + (box.height() - fitted.height()) / 2, fitted);
    p.end();
    return out;
}

std::vector<int> addPictures(IconLists &icons, std::span<const NetscapeItem> items)
{
    std::vector<int> images(items.size(), IconLists::PlainFrameIndex);
    // Bookmarks of one site share one icon: frame and encode it once. Each still gets its own slot, since
    // a bookmark's slot is its own to change or blank.
    QHash<QByteArray, std::pair<QByteArray, QByteArray>> framed;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].isFolder) {
            images[i] = IconLists::StarFrameIndex;
            continue;
        }
        if (items[i].icon.isEmpty())
            continue;
        auto it = framed.find(items[i].icon);
        if (it == framed.end()) {
            const QImage icon = IconList::decodePicture(items[i].icon);
            std::pair<QByteArray, QByteArray> pngs;
            if (!icon.isNull())
                pngs = {artwork::png(framedIcon(icon, IconLists::LargeSize)),
                        artwork::png(framedIcon(icon, IconLists::SmallSize))};
            it = framed.insert(items[i].icon, pngs);
        }
        if (it->first.isEmpty())
            continue;
        const int index = icons.setBookmarkPicture(IconLists::PlainFrameIndex, it->first, it->second);
        if (index >= 0)
            images[i] = index;
    }
    return images;
}

int appendCategory(CollectionWriter &writer, const QByteArray &name, std::span<const NetscapeItem> items,
                   std::span<const int> images, QString *error)
{
    const EntryTable &table = writer.table();
    std::vector<EntryRecord> records(table.begin(), table.end());
    const int category = table.count() + 1;
    buildRecords(records, name, items, images);
    CollectionWriter::Batch batch(writer);
    bool ok = true;
    for (int n = category; ok && n <= int(records.size()); ++n)
        ok = writer.appendBlank() == n && writeRecord(writer, n, records[size_t(n - 1)]);
    ok = ok && writer.setText(FixedRecords::Root, Field::AddressOrChildren, records[0].addressOrChildren);
    if (!ok || !batch.commit()) {
        if (error)
            *error = writer.errorString();
        return 0;
    }
    return category;
}

} // namespace NetscapeImport
