#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>

// The pure steps of the recommendation feed: reading the newest entry's link from the RSS document,
// cutting the entry's link and picture address out of its web page, and fitting the picture into
// the logo area.
namespace feed {

// The text (with that of nested elements) of the first element on a slash-separated path of
// element names from the document's root, e.g. "rss/channel/item/link". Names are compared as
// written, prefix included, so <atom:link> is no <link>. Empty when the path is not there or the
// document is not well-formed XML anywhere: a broken document gives nothing, not half a result.
QString firstTextOnPath(const QByteArray &xml, const QString &path);

// The link of the feed's first (newest) entry, trimmed; empty when there is none.
QString newestEntryLink(const QByteArray &rss);

struct EntryCut
{
    QString link;
    QString picture;
};

// The entry page holds, after "blog_text", a link around a picture written as
//     href="LINK"><img ... src="PICTURE"></a>
// Each marker is searched case-sensitively from the one before it. There is a cut only when every
// marker is found, "href" is followed by its equals sign, and each value is quoted (single or
// double quotes) right after its equals sign with the closing quote before the next marker (other
// attributes may follow it); anything else gives none rather than text from unrelated places.
// "&amp;" in the values is read as "&".
std::optional<EntryCut> cutEntryPage(const QString &page);

// An http or https address with a host: the only kind the feed follows and the logo opens.
bool isWebAddress(const QUrl &address);

// The logo area's size.
inline constexpr QSize LogoSize{260, 100};
// Pictures larger than this many pixels are not decoded at all.
inline constexpr qint64 MaxPicturePixels = qint64(8192) * 8192;

// Decodes a picture (PNG, BMP, GIF, JPEG, ICO...); a null image when it does not decode or is
// absurdly large.
QImage decodePicture(const QByteArray &bytes);
// A picture larger than the area in either direction scaled down to fit, keeping its proportions;
// a smaller one as it is.
QImage fitPicture(const QImage &picture, QSize area = LogoSize);

} // namespace feed
