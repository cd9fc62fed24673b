#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class CollectionWriter;
class IconLists;

// The record side of the category editor: creating a category (held for put-down), renaming, and
// deleting an empty category or one with everything inside it. Each change is one batch.
class CategoryEdits
{
public:
    // InUse: the category is on the navigation path or held for put-down; Failed: not a deletable
    // category, or a write failed (errorString()). Nothing changes unless the result is Deleted.
    enum class Deletion
    {
        Deleted,
        NotEmpty,
        InUse,
        Failed
    };

    CategoryEdits(CollectionWriter &writer, IconLists &icons);

    // Creates a category named name in the lowest free record (or a new one at the end) and picks it
    // up at once: g is 2, n true, listed nowhere until it is put down. firstPickup takes the snapshot
    // of the recent-visits list, as the first pick-up does. Returns the record number, 0 on failure.
    int create(const QByteArray &name, const QByteArray &currentPath, bool firstPickup);
    // Changes only the name (a) and its search key (d).
    bool rename(int n, const QByteArray &name);
    // Deletes category n if its list is empty; NotEmpty (nothing changed) if it holds entries.
    Deletion removeIfEmpty(int n);
    // Deletes category n with its contents: n and every descendant are freed depth-first in list order,
    // their slots turn white and the recent-visits list loses them.
    Deletion removeWithContents(int n);

    // Records freed by the last deletion.
    int freedCount() const { return m_freed; }
    QString errorString() const { return m_error; }

private:
    Deletion deletable(int n);
    bool detachAndFree(int n, bool withContents);
    bool freeTree(int root);
    bool fail(const QString &message);

    CollectionWriter &m_writer;
    IconLists &m_icons;
    QList<int> m_slots; // image slots of the bookmarks freed by the running deletion
    int m_freed = 0;
    QString m_error;
};
