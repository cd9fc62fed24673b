#pragma once

#include "store/datafolder.h"
#include "store/recorddatabase.h"

#include <QList>
#include <QTemporaryDir>

// A program folder with a fresh data folder inside a temporary directory, and a writer of consistent
// categories and bookmarks for building test collections.
class TestCollection
{
public:
    TestCollection();
    ~TestCollection();

    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }
    QString programFolder() const { return m_dir.path(); }
    DataFolder folder() const { return DataFolder::ofProgramFolder(m_dir.path()); }
    // The open database of the collection; closed again by close() or the destructor.
    RecordDatabase &db();
    void close();

    // Adds a category named name at the end of parent's list; returns its record number.
    int addCategory(int parent, const QByteArray &name);
    // Adds a bookmark at the end of parent's list (2 = the new-items list, newest first).
    int addBookmark(int parent, const QByteArray &title, const QByteArray &address = "http://example.com/",
                    int image = 1);
    // Adds count bookmarks titled "<prefix> <i>" to parent in one transaction; returns their numbers.
    // They all show image 1, or each a picture of its own from firstImage on when that is above 1.
    QList<int> addBookmarks(int parent, int count, const QByteArray &prefix = "Bookmark", int firstImage = 1);
    void setInt(int n, const char *field, qint64 value);
    void setBool(int n, const char *field, bool value);
    void setText(int n, const char *field, const QByteArray &value);
    QByteArray text(int n, const char *field);
    qint64 integer(int n, const char *field);
    // The navigation path stored in record 1's e (for example "1@5@9@").
    void setPath(const QByteArray &path) { setText(1, "e", path); }

private:
    int addRecord(int parent, const QByteArray &title, const QByteArray &address, int image);
    QByteArray pathTo(int holder);

    QTemporaryDir m_dir;
    RecordDatabase m_db;
    bool m_valid = false;
    QString m_error;
};
