#pragma once

#include "artwork/artwork.h"
#include "edit/bookmarkedits.h"
#include "store/collection.h"
#include "support/testcollection.h"

#include <QImage>

#include <memory>

// A collection in a temporary data folder: built record by record with TestCollection, then opened
// and loaded the way the program loads it, with the two standard icon lists.
class EditFixture
{
public:
    TestCollection files;
    std::unique_ptr<Collection> collection;

    // Loads what `files` holds; call again to check what reached the files.
    bool load(QString *error)
    {
        if (collection) {
            collection->icons().waitForSaves();
            collection->database().close();
        }
        files.close();
        collection = std::make_unique<Collection>(files.folder());
        if (!collection->open({}) || !collection->load([](int, int) {})) {
            *error = collection->errorString();
            return false;
        }
        return true;
    }

    const EntryRecord &rec(int n) const { return collection->record(n); }
    CollectionWriter &writer() { return collection->writer(); }
    IconLists &icons() { return collection->icons(); }

    // Pictures as the editor captures them: one colour, 44 x 44 and 26 x 26.
    static IconCapture picture(QColor colour)
    {
        QImage large(44, 44, QImage::Format_ARGB32);
        large.fill(colour);
        QImage small(26, 26, QImage::Format_ARGB32);
        small.fill(colour);
        return {artwork::png(large), artwork::png(small)};
    }

    // The colour in the middle of a slot of the large or small list.
    QColor slotColour(int j, bool large = true) const
    {
        const IconList &list = large ? collection->icons().largeList() : collection->icons().smallList();
        const QImage image = list.image(j);
        return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
    }
};
