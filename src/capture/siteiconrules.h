#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The rules of the site-icon download that need no network: where the icon is asked for, which
// answer is taken as it is, and where a page names its own icon.
namespace siteicon {

// The host named by an address as typed: one leading "http://" or "https://" (any letter case)
// removed, then everything from the first "/" on. Spaces around the address do not count. Empty
// when nothing is left.
QString hostOf(const QString &address);

// "http://" + host + "/favicon.ico".
QUrl faviconAddress(const QString &host);

// Whether an answer with this Content-Type is taken as it came: exactly "image/x-icon" or
// "application/octet-stream", byte for byte. Any other value, parameters included, asks for the
// same address again with a plain GET.
bool takesFirstBody(const QByteArray &contentType);

// The page an address names, for its <link rel="icon">: the address itself when it is http or https,
// "http://" + the address when it names no scheme, else an invalid URL.
QUrl pageAddress(const QString &address);

// The first <link> of the HTML whose rel lists "icon" (also "shortcut icon"), resolved against
// base. Only http and https results are returned; anything else gives an invalid URL.
QUrl linkIconAddress(const QByteArray &html, const QUrl &base);

} // namespace siteicon
