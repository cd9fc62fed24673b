#include "feed/feedparse.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringList>
#include <QXmlStreamReader>

namespace feed {

QString firstTextOnPath(const QByteArray &xml, const QString &path)
{
    const QStringList wanted = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (wanted.isEmpty())
        return {};
    QXmlStreamReader reader(xml);
    QStringList open;
    std::optional<QString> found;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            open.append(reader.qualifiedName().toString());
            if (!found && open == wanted) {
                found = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                open.removeLast();
            }
        } else if (reader.tokenType() == QXmlStreamReader::EndElement) {
            open.removeLast();
        }
    }
    // The rest is read too: a document that breaks after the entry is still not a document.
    if (reader.hasError() || !found)
        return {};
    return *found;
}

QString newestEntryLink(const QByteArray &rss)
{
    return firstTextOnPath(rss, QStringLiteral("rss/channel/item/link")).trimmed();
}

namespace {

// The quoted value that starts with the quote at `open` and ends at the same kind of quote before
// `limit`; none when there is no quote there, it does not close before the limit, or the value is
// empty.
std::optional<QString> quoted(const QString &page, qsizetype open, qsizetype limit)
{
    if (open < 0 || open >= limit)
        return std::nullopt;
    const QChar quote = page.at(open);
    if (quote != QLatin1Char('"') && quote != QLatin1Char('\''))
        return std::nullopt;
    const qsizetype close = page.indexOf(quote, open + 1);
    if (close < 0 || close >= limit)
        return std::nullopt;
    QString value = page.mid(open + 1, close - open - 1).replace(QLatin1String("&amp;"), QLatin1String("&")).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<EntryCut> cutEntryPage(const QString &page)
{
    const qsizetype a = page.indexOf(QLatin1String("blog_text"));
    if (a < 0)
        return std::nullopt;
    const qsizetype b = page.indexOf(QLatin1String("href"), a);
    const qsizetype c = b < 0 ? -1 : page.indexOf(QLatin1String("><img"), b);
    const qsizetype d = c < 0 ? -1 : page.indexOf(QLatin1String("src="), c);
    const qsizetype e = d < 0 ? -1 : page.indexOf(QLatin1String("></a>"), d);
    if (e < 0)
        return std::nullopt;
    // href="LINK" ...><img: "href", the equals sign, then the link in quotes that close before "><img".
    if (page.at(b + 4) != QLatin1Char('='))
        return std::nullopt;
    const std::optional<QString> link = quoted(page, b + 5, c);
    // src="PICTURE" ...></a>
    const std::optional<QString> picture = quoted(page, d + 4, e);
    if (!link || !picture)
        return std::nullopt;
    return EntryCut{*link, *picture};
}

bool isWebAddress(const QUrl &address)
{
    return address.isValid() && !address.host().isEmpty() &&
           (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https"));
}

QImage decodePicture(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPicturePixels)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

QImage fitPicture(const QImage &picture, QSize area)
{
    if (picture.isNull() || (picture.width() <= area.width() && picture.height() <= area.height()))
        return picture;
    // A sliver keeps at least one pixel across rather than vanishing.
    const QSize size = picture.size().scaled(area, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace feed
