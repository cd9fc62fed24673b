#pragma once

#include "store/entrytable.h"
#include "store/iconlist.h"

#include <QByteArray>

// Writes a collection as a Netscape bookmark file, the form Firefox and Chromium import: the root
// category's entries at the top level, every category a folder (<H3> and its <DL>) in display order,
// bookmarks as <A> with their remark as <DD> and their own picture as an ICON data URI, and the
// new-items list last as a folder "新". Free records and entries held in the pick-up are left out.
namespace NetscapeExport {

inline constexpr char NewItemsFolder[] = "新";

// large is the collection's large icon list; a bookmark's ICON is the icon box of its slot, without
// the frame around it, so that a browser shows the site's icon and an import frames it back as it was.
QByteArray write(const EntryTable &table, const IconList &large);

} // namespace NetscapeExport
