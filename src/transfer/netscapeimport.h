#pragma once

#include "transfer/netscapefile.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <span>
#include <vector>

class CollectionWriter;
class IconLists;

// Adds the tree of a Netscape bookmark file to an open collection: one new category at the end of the
// root category's list, holding the file's folders and bookmarks in the file's own order (users arranged
// them), with search keys, parents and paths as every import writes them. The collection stays open and
// in use, so this works for the sidebar (no restart) and yendra-data alike.
namespace NetscapeImport {

// The new category's name: the file's name without its extension ("bookmarks.html" gives "bookmarks").
QByteArray categoryName(const QString &filePath);

// The box inside a framed bookmark picture of side 44 or 26 that the icon fills, where the bookmark
// editor's icon boxes lie.
QRect iconBox(int side);
// A bookmark picture for one of the lists: the plain frame with the icon scaled into its box, keeping its
// shape and centred, drawn over white as the editor captures its frames.
QImage framedIcon(const QImage &icon, int side);

// Puts each bookmark's icon, framed, into a new slot at the end of both lists (the same index in
// both) and returns every item's image index: 0 for a folder, 1 (the plain frame) for a bookmark whose
// icon is missing or does not decode. Slots are never taken back; ones no record names are harmless.
std::vector<int> addPictures(IconLists &icons, std::span<const NetscapeItem> items);

// Appends records for the category and the items, with the image indexes of addPictures, and the
// category to the root's list, all in one batch: on failure nothing has changed and the result is 0
// with *error saying why. Returns the new category's record number.
int appendCategory(CollectionWriter &writer, const QByteArray &name, std::span<const NetscapeItem> items,
                   std::span<const int> images, QString *error);

} // namespace NetscapeImport
