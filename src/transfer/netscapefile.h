#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// One folder or bookmark of a Netscape bookmark file, the HTML (DL/DT/H3/A) that every browser exports
// and imports its bookmarks as. Texts are UTF-8 with HTML entities decoded.
struct NetscapeItem
{
    QByteArray title;
    QByteArray address; // a bookmark's HREF, kept as written (javascript: bookmarklets too)
    QByteArray remark;  // a bookmark's <DD> text
    QByteArray icon;    // the picture bytes of a bookmark's ICON data URI; empty when it has none
    int parent = -1;    // index of the holding folder in the item list; -1 for the file's top level
    bool isFolder = false;
};

// Reads and recognises Netscape bookmark files. Parsing uses a real HTML5 parser, so the unclosed
// <DT> and <p> tags these files are full of close as they do in a browser and never nest by accident.
namespace NetscapeFile {

inline constexpr char Doctype[] = "<!DOCTYPE NETSCAPE-Bookmark-file-1>";

// Whether bytes (the start of a file is enough) begin with the bookmark file's doctype, after an
// optional byte-order mark and white space, in any letter case.
bool isBookmarkFile(QByteArrayView start);

// The folders and bookmarks of a whole file in document order (a folder before its contents, each
// folder's children in the file's order). Bytes that are not valid UTF-8 are read as GBK, as older
// exports on Chinese systems were written. False with *error naming the line for a file that is not a
// bookmark file, that holds no bookmark list, or that ends before a list it opened is closed (a
// truncated file).
bool parse(const QByteArray &bytes, std::vector<NetscapeItem> *items, QString *error);

// The bytes of a data: URI ("data:image/png;base64,..." or percent-encoded); empty for anything else.
QByteArray dataUriBytes(QByteArrayView uri);

} // namespace NetscapeFile
