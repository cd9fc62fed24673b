#include "bookmarkhtmlcommands.h"
#include "commands.h"

#include "platform/instanceguard.h"
#include "store/collection.h"
#include "store/datafolder.h"
#include "store/iconlists.h"
#include "store/savefile.h"
#include "transfer/netscapeexport.h"
#include "transfer/netscapefile.h"
#include "transfer/netscapeimport.h"

namespace {

// Browser exports with an icon per bookmark run to tens of megabytes; this leaves room for far more.
constexpr qint64 MaxBookmarkFileSize = qint64(1) << 30;

bool openForImport(Collection &collection, const std::optional<QByteArray> &password)
{
    QString error;
    const QString path = collection.folder().collectionPath();
    if (password && !RecordDatabase::isProtected(path, &error)) {
        printError(error.isEmpty()
                       ? QStringLiteral("%1: the collection has no password; leave out --password-file").arg(path)
                       : error);
        return false;
    }
    if (!collection.open(password.value_or(QByteArray())) || !collection.load({})) {
        printError(collection.errorString());
        return false;
    }
    // New pictures go to the end of both lists; lists that could not be read would be written over.
    if (!collection.iconsError().isEmpty()) {
        printError(collection.iconsError());
        return false;
    }
    return true;
}

void restoreIconLists(const DataFolder &folder, const QByteArray &oldLarge, const QByteArray &oldSmall)
{
    saveToFile(folder.largeListPath(), oldLarge, nullptr);
    saveToFile(folder.smallListPath(), oldSmall, nullptr);
}

// Writes both icon lists as they are in memory; on failure puts back the files as they were.
bool saveIconLists(const DataFolder &folder, const IconLists &icons, const QByteArray &oldLarge,
                   const QByteArray &oldSmall)
{
    QString error;
    if (saveToFile(folder.largeListPath(), icons.largeList().writeWithHeader(), &error) &&
        saveToFile(folder.smallListPath(), icons.smallList().writeWithHeader(), &error))
        return true;
    printError(error);
    restoreIconLists(folder, oldLarge, oldSmall);
    return false;
}

// Adds the items to the open collection: the new pictures are written at the end of both icon-list
// files first, where no record names them yet, then the records in one transaction. A failed
// transaction puts the old list files back.
bool importItems(Collection &collection, const QByteArray &name, const std::vector<NetscapeItem> &items)
{
    const DataFolder folder = collection.folder();
    IconLists &icons = collection.icons();
    const int slotsBefore = icons.largeList().count();
    const QByteArray oldLarge = icons.largeListCache();
    QByteArray oldSmall;
    QString error;
    if (!readFile(folder.smallListPath(), IconLists::MaxFileSize, &oldSmall, &error)) {
        printError(error);
        return false;
    }
    const std::vector<int> images = NetscapeImport::addPictures(icons, items);
    const bool newSlots = icons.largeList().count() != slotsBefore;
    if (newSlots && !saveIconLists(folder, icons, oldLarge, oldSmall))
        return false;
    if (NetscapeImport::appendCategory(collection.writer(), name, items, images, &error) == 0) {
        printError(error);
        if (newSlots)
            restoreIconLists(folder, oldLarge, oldSmall);
        return false;
    }
    if (!collection.database().close()) {
        printError(collection.database().errorString());
        return false;
    }
    return true;
}

} // namespace

int commandImportHtml(const QStringList &arguments)
{
    QStringList args = arguments;
    std::optional<QByteArray> password;
    if (!takeArguments(&args, 2, "yendra-data import-html DIR FILE [--password-file F]", &password))
        return 2;
    const DataFolder folder(args.first());
    const QString file = args.at(1);
    QByteArray bytes;
    QString error;
    std::vector<NetscapeItem> items;
    if (!readFile(file, MaxBookmarkFileSize, &bytes, &error)) {
        printError(error);
        return 1;
    }
    if (!NetscapeFile::parse(bytes, &items, &error)) {
        printError(QStringLiteral("%1, %2").arg(file, error));
        return 1;
    }
    // The guard keeps a running sidebar's collection from being changed under it.
    InstanceGuard guard;
    if (!takeGuard(folder, &guard))
        return 1;
    Collection collection(folder);
    if (!openForImport(collection, password) || !importItems(collection, NetscapeImport::categoryName(file), items)) {
        printError(QStringLiteral("%1: nothing was changed").arg(folder.dir()));
        return 1;
    }
    return 0;
}

int commandExportHtml(const QStringList &arguments)
{
    QStringList args = arguments;
    std::optional<QByteArray> password;
    if (!takeArguments(&args, 2, "yendra-data export-html DIR FILE [--password-file F]", &password))
        return 2;
    const DataFolder folder(args.first());
    RecordDatabase db;
    EntryTable table;
    if (!openCollection(folder.dir(), password, RecordDatabase::Access::ReadOnly, &db, &table))
        return 1;
    QByteArray listBytes;
    QString error;
    IconList large;
    if (!readFile(folder.largeListPath(), IconLists::MaxFileSize, &listBytes, &error)) {
        printError(error);
        return 1;
    }
    if (!large.readWithHeader(listBytes)) {
        printError(QStringLiteral("%1: not an icon list, or a damaged one").arg(folder.largeListPath()));
        return 1;
    }
    if (!saveToFile(args.at(1), NetscapeExport::write(table, large), &error)) {
        printError(error);
        return 1;
    }
    return 0;
}
