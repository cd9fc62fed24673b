#pragma once

// A blog on the local test server: its feed, an entry page and the entry's picture, each a scripted
// answer that a test row may replace by a broken one.

#include "capture/localhttpserver.h"
#include "capture/testpictures.h"

#include <QImage>

namespace feedsite {

inline QByteArray rss(const QByteArray &firstLink, const QByteArray &secondLink = "http://127.0.0.1:1/older")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<rss version=\"2.0\"><channel><title>Blog</title><link>http://127.0.0.1:1/</link>\n"
           "<item><title>Newest</title><link>" +
           firstLink +
           "</link></item>\n"
           "<item><title>Older</title><link>" +
           secondLink + "</link></item>\n</channel></rss>\n";
}

// An entry page in the expected form, with an unrelated link and picture before its text.
inline QByteArray entryPage(const QByteArray &href, const QByteArray &src)
{
    return "<html><body><div class=\"nav\"><a href=\"http://127.0.0.1:1/nav\"><img src=\"nav.png\"></a></div>\n"
           "<div class=\"blog_text\"><p>Today's pick</p><a href=\"" +
           href + "\" target=\"_blank\"><img alt=\"pick\" border=\"0\" src=\"" + src + "\"></a></div></body></html>\n";
}

inline QByteArray png(QSize size, QColor color = QColor(30, 140, 60))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline LocalHttpServer::Response answer(const QByteArray &body, const QByteArray &type = "text/html")
{
    LocalHttpServer::Response r;
    r.contentType = type;
    r.body = body;
    return r;
}

inline LocalHttpServer::Response status(int code)
{
    LocalHttpServer::Response r = answer("<html>no</html>");
    r.status = code;
    return r;
}

inline LocalHttpServer::Response silent()
{
    LocalHttpServer::Response r;
    r.silent = true;
    return r;
}

// A body far beyond any cap; without a length the cap has to stop it while it streams in.
inline LocalHttpServer::Response huge(bool sendLength)
{
    LocalHttpServer::Response r = answer(QByteArray(50 * 1024 * 1024, 'x'), "image/png");
    r.sendLength = sendLength;
    return r;
}

// What the site answers on /rss, /entry and /pick.png. "{base}" in a body stands for the server's
// own address.
struct Site
{
    LocalHttpServer::Response feed;
    LocalHttpServer::Response page;
    LocalHttpServer::Response picture;

    static Site working(QSize pictureSize = QSize(120, 60))
    {
        return {answer(rss("{base}/entry"), "application/rss+xml"),
                answer(entryPage("{base}/post/7", "{base}/pick.png")), answer(png(pictureSize), "image/png")};
    }

    void serveOn(LocalHttpServer &server) const
    {
        const QByteArray base = "http://" + server.hostAndPort().toLatin1();
        const auto withBase = [&base](LocalHttpServer::Response r) {
            r.body.replace("{base}", base);
            for (QByteArray &h : r.headers)
                h.replace("{base}", base);
            return r;
        };
        server.serve(QStringLiteral("/rss"), withBase(feed));
        server.serve(QStringLiteral("/entry"), withBase(page));
        server.serve(QStringLiteral("/pick.png"), withBase(picture));
    }
};

} // namespace feedsite
Q_DECLARE_METATYPE(feedsite::Site)
