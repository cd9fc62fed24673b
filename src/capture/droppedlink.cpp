#include "capture/droppedlink.h"

#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>

namespace {

const QString MozUrl = QStringLiteral("text/x-moz-url");

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Firefox writes x-moz-url as UTF-16 in the machine's byte order, lines "address\ntitle".
QString mozUrlText(const QByteArray &bytes)
{
    if (bytes.size() >= 2 && bytes.size() % 2 == 0 && (bytes.at(0) == 0 || bytes.at(1) == 0)) {
        QStringDecoder utf16(QStringDecoder::Utf16);
        return utf16.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

} // namespace

DroppedLink droppedLink(const QMimeData &data)
{
    if (data.hasFormat(MozUrl)) {
        const QStringList lines = mozUrlText(data.data(MozUrl)).remove(QChar(0)).split(QLatin1Char('\n'));
        const QUrl url(lines.value(0).trimmed());
        if (isWebAddress(url)) {
            const QString title = lines.value(1).trimmed();
            const QString address = url.toString();
            return {title.isEmpty() ? address : title, address};
        }
    }
    for (const QUrl &url : data.urls()) {
        if (isWebAddress(url))
            return {url.toString(), url.toString()};
    }
    return {};
}
