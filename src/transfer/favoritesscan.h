#pragma once

#include "store/entryrecord.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

// Reads a favorites folder tree into the records of a new collection (ScanFolder): every sub-folder
// becomes a category, every Internet-shortcut file ("*.url", any letter case, a regular file) a
// bookmark titled by its name without ".url" and holding the shortcut's URL, with the plain frame as its
// picture (j = 1). Other entries are ignored; a folder that cannot be listed contributes nothing.
//
// Numbering: records 1 and 2 are the fixed records; then, for each folder, first all its sub-folders,
// then all its shortcut files (each group sorted by name in byte order, so the result never depends on
// the file system's order), then the contents of each sub-folder in turn. A category's list holds its
// sub-folders first, then its shortcut files. A folder already scanned (same device and inode, as a
// link back to a parent makes) becomes an empty category instead of being scanned again.
// Parents and paths are left for setParentsAndPaths; folder records carry e = "0" until then.
class FavoritesScan
{
public:
    // Told the number of entries read so far, every few hundred entries; returning false stops the scan.
    using Progress = std::function<bool(int entries)>;
    static constexpr int ProgressEvery = 512;
    // Values longer than this are cut, as the system's INI reader cuts them.
    static constexpr int MaxAddressBytes = 10239;

    explicit FavoritesScan(Progress progress = {}) : m_progress(std::move(progress)) {}

    // Fills *records with records 1 and 2 and the tree below folder. False only when stopped.
    bool scan(const QString &folder, std::vector<EntryRecord> *records);

    // The value of key "URL" in section "InternetShortcut" of a shortcut file's contents (both names in
    // any letter case), cut after MaxAddressBytes bytes, in UTF-8; empty when there is none.
    static QByteArray shortcutAddress(const QByteArray &contents);
    // Bytes in UTF-8 when they are valid UTF-8, otherwise read as GBK, the code page older shortcut
    // files and folder names were written in.
    static QByteArray toUtf8(const QByteArray &bytes);

private:
    bool scanFolder(const QByteArray &folder, int parent);
    int append(EntryRecord record);
    bool tick();

    Progress m_progress;
    std::vector<EntryRecord> *m_records = nullptr;
    QSet<std::pair<quint64, quint64>> m_visited;
    int m_entries = 0;
};
