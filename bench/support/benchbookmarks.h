#pragma once

#include "store/fieldvalue.h"
#include "store/recorddatabase.h"

#include <QByteArray>

#include <functional>

// One bookmark of a benchmark's collection.
struct BenchBookmark
{
    QByteArray title;
    QByteArray address;
    QByteArray searchKey;
    QByteArray location = "1@"; // field e: the path down to the holding category
    int parent = 1;
    int image = 1;
};

// Bookmark n with a title, address and search key that differ only by n, as an import of pages from
// one site would give; in the category at location (its parent), showing picture image.
inline BenchBookmark numberedPage(int n, const QByteArray &location, int parent, int image)
{
    const QByteArray number = QByteArray::number(n);
    return {"网页标题 Page title number " + number,
            "https://www.example.com/some/path/" + number,
            "wybt Page title number " + number,
            location,
            parent,
            image};
}

// Appends bookmarks to an open collection up to record `last`, in one transaction, each as make(n)
// describes record n. False when any write fails.
inline bool appendBookmarks(RecordDatabase &db, int last, const std::function<BenchBookmark(int n)> &make)
{
    RecordDatabase::Transaction transaction(db);
    for (int n = db.count() + 1; n <= last; ++n) {
        const BenchBookmark b = make(n);
        const bool ok =
            db.addBlank() == n && db.write(n, "a", FieldValue::text(b.title)) &&
            db.write(n, "b", FieldValue::text(b.address)) && db.write(n, "d", FieldValue::text(b.searchKey)) &&
            db.write(n, "e", FieldValue::text(b.location)) && db.write(n, "g", FieldValue::integer(b.parent)) &&
            db.write(n, "j", FieldValue::integer(b.image));
        if (!ok)
            return false;
    }
    return transaction.commit();
}
