#pragma once

#include "store/datafolder.h"

#include <QString>

#include <functional>

class RecordDatabase;

// ImportFavorites without its restart: replaces the collection of a data folder with the tree of a
// favorites folder (FavoritesScan), sets parents and paths, and resets both icon lists to their two
// standard pictures, all or nothing (CollectionReplace). db is the folder's collection database, open
// for writing and without a password.
class FavoritesImport
{
public:
    // Told what the import is at: entries read while the tree is scanned, then records written.
    enum class Stage
    {
        Scanning,
        Writing
    };
    // Returning false stops the import; nothing is then changed.
    using Progress = std::function<bool(Stage stage, int done)>;

    static bool run(const QString &favoritesFolder, RecordDatabase &db, const DataFolder &folder,
                    const Progress &progress, QString *error);
};
