#include "capture/droppedfile.h"

#include "store/datafolder.h"
#include "store/savefile.h"
#include "transfer/backupfile.h"
#include "transfer/backuppieces.h"
#include "transfer/netscapefile.h"
#include "transfer/packedform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSaveFile>

#include <array>
#include <memory>

namespace {

// Enough for a byte-order mark, white space and the doctype line.
constexpr qint64 BookmarkFileStart = 4096;

// The path without trailing separators, so that a folder's URL ("file:///a/b/") names the folder.
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool hasBookmarkFileName(const QString &path)
{
    return path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive);
}

bool startsLikeBookmarkFile(const QString &path)
{
    // Only a regular file is opened: reading a pipe or a device would block the window.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && NetscapeFile::isBookmarkFile(file.read(BookmarkFileStart));
}

// The pieces of a packed file; none when it cannot be read or unpacked.
QList<QByteArray> piecesOf(const QString &path)
{
    QByteArray packed;
    QByteArray joined;
    if (!QFileInfo(path).isFile() || !readFile(path, BackupFile::MaxFileSize, &packed, nullptr) ||
        !PackedForm::unpack(packed, &joined, nullptr))
        return {};
    return BackupPieces::split(joined);
}

bool sameFolder(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Writes every file under a temporary name first and renames them into place only when all of them
// are complete, so a full disk never leaves a truncated database beside its old companion.
bool saveTogether(const std::array<std::pair<QString, QByteArray>, 2> &files, QString *error)
{
    std::array<std::unique_ptr<QSaveFile>, 2> staged;
    for (size_t i = 0; i < files.size(); ++i) {
        const auto &[path, data] = files[i];
        staged[i] = std::make_unique<QSaveFile>(path);
        QSaveFile &file = *staged[i];
        file.setDirectWriteFallback(false);
        QString reason;
        // Unbuffered and flushed, so that a failed write shows here and not after the rename.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !writeAll(&file, data, &reason) ||
            !file.flush() || file.size() != data.size()) {
            *error =
                QStringLiteral("Cannot write \"%1\": %2").arg(path, reason.isEmpty() ? file.errorString() : reason);
            for (auto &s : staged) {
                if (s)
                    s->cancelWriting();
            }
            return false;
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (!staged[i]->commit()) {
            *error = QStringLiteral("Cannot save \"%1\": %2").arg(files[i].first, staged[i]->errorString());
            return false;
        }
    }
    return true;
}

} // namespace

namespace DroppedFile {

QStringList localPaths(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(withoutTrailingSlash(url.toLocalFile()));
    }
    return paths;
}

QStringList localPaths(const QMimeData &data)
{
    return data.hasUrls() ? localPaths(data.urls()) : QStringList();
}

Kind kindOf(const QString &path)
{
    if (path.endsWith(QLatin1String(".u"), Qt::CaseSensitive))
        return Kind::Packed;
    if (hasBookmarkFileName(path) && startsLikeBookmarkFile(path))
        return Kind::BookmarkFile;
    return Kind::Proposal;
}

Proposal proposalFor(const QString &path)
{
    const QString full = withoutTrailingSlash(path);
    const QString name = full.mid(full.lastIndexOf(QLatin1Char('/')) + 1);
    if (QFileInfo(full).isDir())
        return {name, full, FolderRemark};
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {name, full, QString()};
    return {name.left(dot), full, name.mid(dot + 1)};
}

Unpacked unpackToDesktop(const QString &path, const QString &desktopFolder, const QString &refusedFolder,
                         QString *error)
{
    const QList<QByteArray> pieces = piecesOf(path);
    if (pieces.size() != 2)
        return Unpacked::NotTwoPieces;
    QString reason;
    if (desktopFolder.isEmpty() || !QFileInfo(desktopFolder).isDir()) {
        reason = QStringLiteral("No desktop folder \"%1\"").arg(desktopFolder);
    } else if (sameFolder(desktopFolder, refusedFolder)) {
        reason = QStringLiteral("\"%1\" is the data folder in use; its collection is not replaced").arg(desktopFolder);
    } else {
        const DataFolder desktop(desktopFolder);
        if (saveTogether({{{desktop.companionPath(), pieces.at(0)}, {desktop.collectionPath(), pieces.at(1)}}},
                         &reason))
            return Unpacked::Written;
    }
    if (error)
        *error = reason;
    return Unpacked::Failed;
}

} // namespace DroppedFile
