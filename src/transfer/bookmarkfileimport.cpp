#include "transfer/bookmarkfileimport.h"

#include "store/collection.h"
#include "store/savefile.h"
#include "transfer/netscapefile.h"
#include "transfer/netscapeimport.h"

namespace BookmarkFileImport {

Result importFile(Collection &collection, const QString &path)
{
    Result result;
    QByteArray bytes;
    if (!readFile(path, MaxFileSize, &bytes, &result.error))
        return result;
    std::vector<NetscapeItem> items;
    QString error;
    if (!NetscapeFile::parse(bytes, &items, &error)) {
        result.outcome = Outcome::Damaged;
        result.error = QStringLiteral("%1, %2").arg(path, error);
        return result;
    }
    // Nothing is changed before the file has been read whole: a bad file leaves even the icon lists alone.
    IconLists &icons = collection.icons();
    const int slotsBefore = icons.largeList().count();
    const std::vector<int> images = NetscapeImport::addPictures(icons, items);
    result.category =
        NetscapeImport::appendCategory(collection.writer(), NetscapeImport::categoryName(path), items, images, &error);
    if (result.category == 0) {
        // The new slots stay in memory unnamed by any record, as a deleted bookmark's blanked slot does.
        result.outcome = Outcome::NotWritten;
        result.error = error;
        return result;
    }
    if (icons.largeList().count() != slotsBefore)
        icons.save();
    result.outcome = Outcome::Imported;
    return result;
}

} // namespace BookmarkFileImport
