#include "capture/siteiconrules.h"

#include <QRegularExpression>

namespace siteicon {

namespace {

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The value of one attribute inside a tag's text; quoted with ' or ", or bare.
QString attribute(const QString &tag, const QString &name)
{
    const QRegularExpression re(QStringLiteral("(?:^|\\s)%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(name),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(tag);
    if (!m.hasMatch())
        return {};
    for (int i = 1; i <= 3; ++i) {
        if (m.capturedStart(i) >= 0)
            return m.captured(i);
    }
    return {};
}

} // namespace

QString hostOf(const QString &address)
{
    QString rest = address.trimmed();
    // "https://" would otherwise leave "https:" as the host.
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")}) {
        if (rest.startsWith(scheme, Qt::CaseInsensitive)) {
            rest = rest.mid(scheme.size());
            break;
        }
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        rest.truncate(slash);
    return rest.trimmed();
}

QUrl faviconAddress(const QString &host)
{
    return QUrl(QStringLiteral("http://") + host + QStringLiteral("/favicon.ico"));
}

bool takesFirstBody(const QByteArray &contentType)
{
    return contentType == "image/x-icon" || contentType == "application/octet-stream";
}

QUrl pageAddress(const QString &address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QUrl url = scheme.match(text).hasMatch() ? QUrl(text) : QUrl(QStringLiteral("http://") + text);
    if (!url.isValid() || !isWebScheme(url.scheme()) || url.host().isEmpty())
        return {};
    return url;
}

QUrl linkIconAddress(const QByteArray &html, const QUrl &base)
{
    const QString text = QString::fromUtf8(html);
    static const QRegularExpression linkTag(QStringLiteral("<link\\b([^>]*)>"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (auto it = linkTag.globalMatch(text); it.hasNext();) {
        const QString tag = it.next().captured(1);
        const QStringList rel =
            attribute(tag, QStringLiteral("rel")).toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!rel.contains(QLatin1String("icon")))
            continue;
        QString href = attribute(tag, QStringLiteral("href")).trimmed();
        href.replace(QLatin1String("&amp;"), QLatin1String("&"));
        if (href.isEmpty())
            continue;
        const QUrl url = base.resolved(QUrl(href));
        return url.isValid() && isWebScheme(url.scheme()) ? url : QUrl();
    }
    return {};
}

} // namespace siteicon
