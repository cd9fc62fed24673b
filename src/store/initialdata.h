#pragma once

#include "store/recorddatabase.h"

#include <QList>
#include <QString>

// The fields of the collection database, in storage order.
QList<RecordDatabase::FieldDecl> collectionFields();

// Writes records 1 (the root category "我的收藏") and 2 (the lists holder) into an empty collection.
bool writeFixedRecords(RecordDatabase &db, QString *error);

// Creates the data folder that ships beside the program: the collection database with its two fixed
// records, the empty companion file, both icon lists with the two frames, the three list backgrounds
// and the guard file. The folder appears complete or not at all. Refuses to touch a folder that already
// holds a collection or any other file; an empty folder is replaced.
bool createInitialDataFolder(const QString &dir, QString *error);
