#pragma once

#include <QList>
#include <QString>
#include <QUrl>

class QMimeData;

// Files and folders dropped on the sidebar from a file manager. A dropped path is proposed as a new
// bookmark that points at it; a name ending in ".u" is a packed file of pieces, whose two-piece form
// (the companion file and the database of a collection) is unpacked onto the desktop; a browser's
// bookmark file may instead be imported as a category.
namespace DroppedFile {

// Drops while the pointer is this close to the top of the screen are ignored: that strip belongs to
// the pull tab and the head area.
inline constexpr int IgnoredTop = 120;
inline const QString FolderRemark = QStringLiteral("本地文件夹");

// The local paths a drop carries, in its order, from its file: URLs (decoded, so spaces and Chinese
// characters are themselves). Web links and other schemes are left out.
QStringList localPaths(const QMimeData &data);
QStringList localPaths(const QList<QUrl> &urls);

// Whether a drop with the pointer at this screen height is taken.
inline bool takesDropAt(int pointerY)
{
    return pointerY >= IgnoredTop;
}

// What a dropped path is.
enum class Kind
{
    Packed,       // the name ends in ".u" (letter case included)
    BookmarkFile, // a file named *.htm or *.html that starts like a browser's bookmark export
    Proposal,     // anything else: proposed as a bookmark
};
Kind kindOf(const QString &path);

// The bookmark proposed for a path: title and remark from the last piece of the path, the whole path
// as the address. A folder: its name and "本地文件夹". A file: the name before its last "." and the
// extension after it; a name without "." is the title alone.
struct Proposal
{
    QString title;
    QString address;
    QString remark;
};
Proposal proposalFor(const QString &path);

// The dropped ".u" file unpacked and split at the piece separator. Exactly two pieces are written to
// the desktop folder as a collection's companion file (the first) and database (the second), replacing
// files of those names: both are written completely under temporary names before either replaces
// anything. Any other number of pieces, the four-piece backup among them, writes nothing.
enum class Unpacked
{
    Written,
    NotTwoPieces, // unreadable as packed pieces, or not exactly two of them: nothing was written
    Failed,       // two pieces, but they could not be written; *error says why
};
// refusedFolder: the data folder in use, whose files must never be replaced this way.
Unpacked unpackToDesktop(const QString &path, const QString &desktopFolder, const QString &refusedFolder,
                         QString *error);

} // namespace DroppedFile
