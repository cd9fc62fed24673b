#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>

// The encoded content of one icon list: what a save writes. Copying it is cheap (implicitly shared),
// so the UI thread can hand one to the writer while it goes on changing the list.
struct IconListSnapshot
{
    QSize size;             // empty when there is no list
    QList<QByteArray> pngs; // one PNG per slot
};

// One list of equal-size 32-bit images addressed by a 0-based index. Each slot keeps its picture as
// PNG bytes; decoded images are made on demand and kept in a small least-recently-used cache, since
// decoding every slot of a large collection would take far more memory than the rows on screen need.
// A list is either absent (never created, or its file could not be read: no slots, additions fail)
// or present with a fixed image size. Slots are never removed. Not thread-safe: use it on one thread
// and hand snapshots to others.
class IconList
{
public:
    static constexpr int DefaultCacheCapacity = 1500;
    static constexpr int MaxImageSide = 256;
    static constexpr int HeaderSize = 8;

    IconList() = default;

    // Makes a new, empty list of size x size images, replacing the current one.
    bool create(int size);
    bool isValid() const { return !m_size.isEmpty(); }
    QSize imageSize() const { return m_size; }
    int count() const { return int(m_pngs.size()); }

    // Decodes BMP, GIF, JPEG, ICO or PNG bytes (the largest frame of an icon), scales the picture to
    // the list's size if it differs and appends it. Returns the new index, or -1 if there is no list
    // or the bytes do not decode.
    int addPicture(const QByteArray &bytes);
    int addImage(const QImage &image);
    // Overwrites slot index. False if there is no such slot or the picture does not decode.
    bool replace(int index, const QByteArray &bytes);
    bool replace(int index, const QImage &image);
    // Overwrites slot index with a picture already of the list's size and its PNG bytes, skipping the
    // encoding (for pictures that are written many times, like the white square of a freed slot).
    bool replaceEncoded(int index, const QImage &image, const QByteArray &png);

    // The decoded picture of a slot (32-bit ARGB, the list's size); a null image for an index out of
    // range or a slot whose bytes do not decode.
    QImage image(int index) const;
    // The slot's PNG bytes; empty for an index out of range.
    QByteArray encoded(int index) const;

    IconListSnapshot snapshot() const { return {m_size, m_pngs}; }

    // The file form: the 8 header bytes "MITL" 00 00 00 FF, then the body (see iconlist.cpp).
    // Empty if there is no list to write.
    QByteArray writeWithHeader() const { return writeWithHeader(snapshot()); }
    static QByteArray writeWithHeader(const IconListSnapshot &snapshot);
    // Replaces this list with the one in bytes. The first 8 bytes are skipped unread; the body is fully
    // checked. On any damage the result is no list (count 0, additions fail) and false is returned.
    bool readWithHeader(const QByteArray &bytes);
    // Parses bytes in file form without touching any list; false on damage.
    static bool parse(const QByteArray &bytes, IconListSnapshot *out);
    // Where each slot's PNG lies inside bytes in file form, without copying; false on damage.
    struct Layout
    {
        QSize size;
        QList<QByteArrayView> pngs;
    };
    static bool parseLayout(const QByteArray &bytes, Layout *out);

    // Decodes picture bytes as addPicture does, without scaling; null on failure.
    static QImage decodePicture(const QByteArray &bytes);

    void setCacheCapacity(int capacity);
    int cachedImageCount() const { return int(m_cache.size()); }

private:
    QImage fitted(const QImage &picture) const;
    void remember(int index, const QImage &image) const;
    void evictOldest() const;

    QSize m_size;
    QList<QByteArray> m_pngs;

    // Least-recently-used cache of decoded slots; each entry carries the tick of its last use.
    struct CacheEntry
    {
        QImage image;
        quint64 lastUse = 0;
    };
    int m_cacheCapacity = DefaultCacheCapacity;
    mutable quint64 m_tick = 0;
    mutable QHash<int, CacheEntry> m_cache;
};
