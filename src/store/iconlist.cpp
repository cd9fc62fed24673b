#include "store/iconlist.h"

#include "artwork/artwork.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <vector>

// Body of the file form, after the 8 header bytes; integers are 32-bit little-endian:
//   "YICL", version (1), image width, image height, image count,
//   then per image: byte length, PNG bytes (an RGBA or RGB PNG of exactly width x height).
namespace {

const QByteArray FileHeader("MITL\x00\x00\x00\xFF", 8);
const QByteArray BodyMagic("YICL");
constexpr quint32 BodyVersion = 1;
constexpr int BodyFixedSize = 20;
constexpr int PngMinSize = 24; // signature, IHDR length and type, width, height
const QByteArray PngSignature("\x89PNG\r\n\x1a\n", 8);

void appendU32(QByteArray &out, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), 4);
}

quint32 readU32(const char *at)
{
    return qFromLittleEndian<quint32>(at);
}

// Cheap check that bytes are a PNG whose header states the given size; the pixels are only
// decoded when the slot is shown.
bool isPngOfSize(const char *data, qsizetype length, QSize size)
{
    if (length < PngMinSize || QByteArray::fromRawData(data, 8) != PngSignature)
        return false;
    if (QByteArray::fromRawData(data + 12, 4) != "IHDR")
        return false;
    return qFromBigEndian<quint32>(data + 16) == quint32(size.width()) &&
           qFromBigEndian<quint32>(data + 20) == quint32(size.height());
}

} // namespace

bool IconList::create(int size)
{
    m_pngs.clear();
    m_cache.clear();
    if (size < 1 || size > MaxImageSide) {
        m_size = QSize();
        return false;
    }
    m_size = QSize(size, size);
    return true;
}

QImage IconList::decodePicture(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    static const QList<QByteArray> accepted = {"png", "bmp", "gif", "jpeg", "ico"};
    if (!accepted.contains(format))
        return {};
    if (format != "ico")
        return reader.read();
    // An icon file holds several frames; keep the largest.
    QImage best;
    const int frames = reader.imageCount();
    for (int i = 0; i < frames; ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QImage frame = reader.read();
        if (!frame.isNull() && qint64(frame.width()) * frame.height() > qint64(best.width()) * best.height())
            best = frame;
    }
    return best;
}

QImage IconList::fitted(const QImage &picture) const
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (image.size() != m_size)
        image = image.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32);
    return image;
}

int IconList::addPicture(const QByteArray &bytes)
{
    if (!isValid())
        return -1;
    return addImage(decodePicture(bytes));
}

int IconList::addImage(const QImage &picture)
{
    if (!isValid() || picture.isNull())
        return -1;
    const QImage image = fitted(picture);
    const QByteArray png = artwork::png(image);
    if (png.isEmpty())
        return -1;
    m_pngs.append(png);
    const int index = count() - 1;
    remember(index, image);
    return index;
}

bool IconList::replace(int index, const QByteArray &bytes)
{
    if (index < 0 || index >= count())
        return false;
    return replace(index, decodePicture(bytes));
}

bool IconList::replace(int index, const QImage &picture)
{
    if (index < 0 || index >= count() || picture.isNull())
        return false;
    const QImage image = fitted(picture);
    const QByteArray png = artwork::png(image);
    if (png.isEmpty())
        return false;
    m_pngs[index] = png;
    remember(index, image);
    return true;
}

bool IconList::replaceEncoded(int index, const QImage &image, const QByteArray &png)
{
    if (index < 0 || index >= count() || image.size() != m_size || png.isEmpty())
        return false;
    m_pngs[index] = png;
    remember(index, image);
    return true;
}

QImage IconList::image(int index) const
{
    if (index < 0 || index >= count())
        return {};
    auto it = m_cache.find(index);
    if (it != m_cache.end()) {
        it->lastUse = ++m_tick;
        return it->image;
    }
    QImage image = QImage::fromData(m_pngs.at(index), "PNG");
    if (image.isNull() || image.size() != m_size)
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    remember(index, image);
    return image;
}

QByteArray IconList::encoded(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return m_pngs.at(index);
}

void IconList::setCacheCapacity(int capacity)
{
    m_cacheCapacity = qMax(1, capacity);
    while (m_cache.size() > m_cacheCapacity)
        evictOldest();
}

void IconList::remember(int index, const QImage &image) const
{
    m_cache.insert(index, CacheEntry{image, ++m_tick});
    if (m_cache.size() > m_cacheCapacity)
        evictOldest();
}

// Drops the least recently used quarter at once, so the cost of finding them is shared by many calls.
void IconList::evictOldest() const
{
    std::vector<quint64> ticks;
    ticks.reserve(m_cache.size());
    for (const CacheEntry &entry : std::as_const(m_cache))
        ticks.push_back(entry.lastUse);
    const qsizetype keep = qMin<qsizetype>(m_cacheCapacity - m_cacheCapacity / 4, m_cache.size() - 1);
    const auto cut = ticks.end() - keep;
    std::nth_element(ticks.begin(), cut, ticks.end());
    const quint64 oldestKept = *cut;
    m_cache.removeIf([oldestKept](const QHash<int, CacheEntry>::iterator &it) { return it->lastUse < oldestKept; });
}

QByteArray IconList::writeWithHeader(const IconListSnapshot &snapshot)
{
    if (snapshot.size.isEmpty())
        return {};
    qsizetype total = FileHeader.size() + BodyFixedSize;
    for (const QByteArray &png : snapshot.pngs)
        total += 4 + png.size();
    QByteArray out;
    out.reserve(total);
    out.append(FileHeader);
    out.append(BodyMagic);
    appendU32(out, BodyVersion);
    appendU32(out, quint32(snapshot.size.width()));
    appendU32(out, quint32(snapshot.size.height()));
    appendU32(out, quint32(snapshot.pngs.size()));
    for (const QByteArray &png : snapshot.pngs) {
        appendU32(out, quint32(png.size()));
        out.append(png);
    }
    return out;
}

bool IconList::parseLayout(const QByteArray &bytes, Layout *out)
{
    *out = {};
    if (bytes.size() < HeaderSize + BodyFixedSize)
        return false;
    const char *at = bytes.constData() + HeaderSize;
    const char *const end = bytes.constData() + bytes.size();
    if (QByteArray::fromRawData(at, 4) != BodyMagic || readU32(at + 4) != BodyVersion)
        return false;
    const quint32 width = readU32(at + 8);
    const quint32 height = readU32(at + 12);
    const quint32 count = readU32(at + 16);
    at += BodyFixedSize;
    if (width < 1 || width > MaxImageSide || height < 1 || height > MaxImageSide)
        return false;
    // Every slot takes at least its length field and a PNG header.
    if (quint64(count) * (4 + PngMinSize) > quint64(end - at))
        return false;
    const QSize size{int(width), int(height)};
    QList<QByteArrayView> pngs;
    pngs.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        if (end - at < 4)
            return false;
        const quint32 length = readU32(at);
        at += 4;
        if (length > quint64(end - at) || !isPngOfSize(at, length, size))
            return false;
        pngs.append(QByteArrayView(at, length));
        at += length;
    }
    if (at != end)
        return false;
    out->size = size;
    out->pngs = std::move(pngs);
    return true;
}

bool IconList::parse(const QByteArray &bytes, IconListSnapshot *out)
{
    *out = {};
    Layout layout;
    if (!parseLayout(bytes, &layout))
        return false;
    out->size = layout.size;
    out->pngs.reserve(layout.pngs.size());
    for (QByteArrayView png : std::as_const(layout.pngs))
        out->pngs.append(png.toByteArray());
    return true;
}

bool IconList::readWithHeader(const QByteArray &bytes)
{
    IconListSnapshot parsed;
    const bool ok = parse(bytes, &parsed);
    m_size = parsed.size;
    m_pngs = std::move(parsed.pngs);
    m_cache.clear();
    return ok;
}
