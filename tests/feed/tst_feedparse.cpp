#include "feed/feedparse.h"
#include "feedsite.h"

#include <QTest>

using feed::EntryCut;

class TestFeedParse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstTextOnPath_data();
    void firstTextOnPath();
    void newestEntryLinkIsTrimmed();
    void cutEntryPage_data();
    void cutEntryPage();
    void decodePicture_data();
    void decodePicture();
    void fitPicture_data();
    void fitPicture();
};

void TestFeedParse::firstTextOnPath_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");

    const QString link = QStringLiteral("rss/channel/item/link");
    QTest::newRow("newest of two entries") << feedsite::rss("http://a/1", "http://a/2") << link << "http://a/1";
    QTest::newRow("the channel's own link is no entry's")
        << QByteArray("<rss><channel><link>http://a/</link><item><link>http://a/1</link></item></channel></rss>")
        << link << "http://a/1";
    QTest::newRow("first entry without a link")
        << QByteArray("<rss><channel><item><title>t</title></item><item><link>http://a/2</link></item></channel>"
                      "</rss>")
        << link << "http://a/2";
    QTest::newRow("atom:link is another element")
        << QByteArray("<rss xmlns:atom=\"http://www.w3.org/2005/Atom\"><channel><item><atom:link href=\"x\"/>"
                      "<link>http://a/1</link></item></channel></rss>")
        << link << "http://a/1";
    QTest::newRow("entity") << QByteArray(
                                   "<rss><channel><item><link>http://a/?x=1&amp;y=2</link></item></channel></rss>")
                            << link << "http://a/?x=1&y=2";
    QTest::newRow("CDATA") << QByteArray("<rss><channel><item><link><![CDATA[http://a/?x=1&y=<2>]]></link></item>"
                                         "</channel></rss>")
                           << link << "http://a/?x=1&y=<2>";
    QTest::newRow("nested text counts") << QByteArray("<rss><channel><item><link>http://a/<b>1</b></link></item>"
                                                      "</channel></rss>")
                                        << link << "http://a/1";
    QTest::newRow("path must start at the root")
        << QByteArray("<feed><rss><channel><item><link>http://a/1</link></item></channel></rss></feed>") << link << "";
    QTest::newRow("names are case-sensitive")
        << QByteArray("<RSS><channel><item><link>http://a/1</link></item></channel></RSS>") << link << "";
    QTest::newRow("broken after the entry")
        << QByteArray("<rss><channel><item><link>http://a/1</link></item></channel>") << link << "";
    QTest::newRow("mismatched tags") << QByteArray("<rss><channel><item><link>http://a/1</item></link></channel></rss>")
                                     << link << "";
    QTest::newRow("not XML") << QByteArray("<html><body><p>Blog<br></body></html>") << link << "";
    QTest::newRow("empty") << QByteArray() << link << "";
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << link << "";
    QTest::newRow("undeclared entity") << QByteArray("<rss><channel><item><link>&nbsp;</link></item></channel></rss>")
                                       << link << "";
    // Nested entities that would expand to gigabytes: the reader stops instead of expanding them.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" +
                  QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    laughs += "]><rss><channel><item><link>&l9;</link></item></channel></rss>";
    QTest::newRow("entity expansion bomb") << laughs << link << "";
    QTest::newRow("empty path") << feedsite::rss("http://a/1") << ""
                                << "";
    QTest::newRow("other path") << feedsite::rss("http://a/1") << "rss/channel/title"
                                << "Blog";
}

void TestFeedParse::firstTextOnPath()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, path);
    QFETCH(QString, text);
    QCOMPARE(feed::firstTextOnPath(xml, path), text);
}

void TestFeedParse::newestEntryLinkIsTrimmed()
{
    QCOMPARE(feed::newestEntryLink(feedsite::rss("\n   http://a/1 \t\n")), QStringLiteral("http://a/1"));
}

void TestFeedParse::cutEntryPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("picture");

    const auto page = [](const char *text) { return QString::fromUtf8(text); };
    QTest::newRow("expected form") << QString::fromUtf8(feedsite::entryPage("http://a/post/7", "http://a/p.png"))
                                   << true << "http://a/post/7"
                                   << "http://a/p.png";
    QTest::newRow("single quotes") << page("<div class='blog_text'><a href='http://a/1'><img src='p.png'></a>") << true
                                   << "http://a/1"
                                   << "p.png";
    QTest::newRow("&amp; in both") << page("blog_text<a href=\"http://a/?x=1&amp;y=2\"><img src=\"p?w=1&amp;h=2\"></a>")
                                   << true << "http://a/?x=1&y=2"
                                   << "p?w=1&h=2";
    QTest::newRow("Chinese page text")
        << page("<p>今天的推荐</p><div class=\"blog_text\">推荐：<a href=\"http://a/文章\">"
                "<img src=\"http://a/图.png\"></a>")
        << true << "http://a/文章"
        << "http://a/图.png";
    QTest::newRow("no blog_text") << page("<a href=\"http://a/1\"><img src=\"p.png\"></a>") << false << ""
                                  << "";
    QTest::newRow("no href after blog_text")
        << page("<a href=\"http://a/1\"><img src=\"p.png\"></a><div class=\"blog_text\">plain</div>") << false << ""
        << "";
    QTest::newRow("no ><img") << page("blog_text <a href=\"http://a/1\">read</a> <img src=\"p.png\">") << false << ""
                              << "";
    QTest::newRow("no src=") << page("blog_text <a href=\"http://a/1\"><img data=\"p.png\"></a>") << false << ""
                             << "";
    QTest::newRow("no ></a>") << page("blog_text <a href=\"http://a/1\"><img src=\"p.png\"></div>") << false << ""
                              << "";
    QTest::newRow("self-closed img") << page("blog_text <a href=\"http://a/1\"><img src=\"p.png\" /></a>") << true
                                     << "http://a/1"
                                     << "p.png";
    QTest::newRow("attribute after src") << page("blog_text <a href=\"http://a/1\"><img src=\"p.png\" alt=\"x\"></a>")
                                         << true << "http://a/1"
                                         << "p.png";
    QTest::newRow("attribute after href")
        << page("blog_text <a href=\"http://a/1\" target=\"_blank\"><img src=\"p\"></a>") << true << "http://a/1"
        << "p";
    QTest::newRow("link quote closes after ><img")
        << page("blog_text <a href=\"http://a/1><img src=\"p\"></a>") << false << ""
        << "";
    QTest::newRow("picture quote closes after ></a>")
        << page("blog_text <a href=\"http://a/1\"><img src=\"p></a> and \"") << false << ""
        << "";
    QTest::newRow("space before the quote")
        << page("blog_text <a href= \"http://a/1\"><img src=\"p\"></a>") << false << ""
        << "";
    QTest::newRow("href without its equals sign")
        << page("blog_text <a href \"http://a/1\"><img src=\"p\"></a>") << false << ""
        << "";
    QTest::newRow("unquoted href") << page("blog_text <a href=http://a/1><img src=\"p\"></a>") << false << ""
                                   << "";
    QTest::newRow("quotes differ") << page("blog_text <a href=\"http://a/1'><img src=\"p\"></a>") << false << ""
                                   << "";
    QTest::newRow("empty href") << page("blog_text <a href=\"\"><img src=\"p\"></a>") << false << ""
                                << "";
    QTest::newRow("href touching ><img") << page("blog_text href><img src=\"p\"></a>") << false << ""
                                         << "";
    QTest::newRow("empty src") << page("blog_text <a href=\"http://a/1\"><img src=\"\"></a>") << false << ""
                               << "";
    QTest::newRow("src touching ></a>") << page("blog_text <a href=\"http://a/1\"><img src=></a>") << false << ""
                                        << "";
    QTest::newRow("markers are case-sensitive")
        << page("BLOG_TEXT <a HREF=\"http://a/1\"><IMG SRC=\"p\"></a>") << false << ""
        << "";
    QTest::newRow("page ends at href") << page("blog_text href") << false << ""
                                       << "";
    QTest::newRow("empty page") << QString() << false << ""
                                << "";
}

void TestFeedParse::cutEntryPage()
{
    QFETCH(QString, page);
    QFETCH(bool, cut);
    QFETCH(QString, link);
    QFETCH(QString, picture);

    const std::optional<EntryCut> found = feed::cutEntryPage(page);
    QCOMPARE(found.has_value(), cut);
    if (found) {
        QCOMPARE(found->link, link);
        QCOMPARE(found->picture, picture);
    }
}

void TestFeedParse::decodePicture_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");

    for (const char *format : {"PNG", "BMP", "JPEG", "ICO"})
        QTest::newRow(format) << pictureFile(format, 32) << QSize(32, 32);
    QTest::newRow("not a picture") << QByteArray("<html>nothing</html>") << QSize();
    QTest::newRow("cut short") << pictureFile("PNG", 64).left(40) << QSize();
    QTest::newRow("empty") << QByteArray() << QSize();
    // A BMP header that claims 60000 x 60000 pixels: refused before anything is allocated.
    QByteArray bmp = pictureFile("BMP", 4);
    const qint32 side = 60000;
    bmp.replace(18, 4, reinterpret_cast<const char *>(&side), 4);
    bmp.replace(22, 4, reinterpret_cast<const char *>(&side), 4);
    QTest::newRow("absurd size") << bmp << QSize();
}

void TestFeedParse::decodePicture()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    const QImage image = feed::decodePicture(bytes);
    QCOMPARE(image.isNull() ? QSize() : image.size(), size);
}

void TestFeedParse::fitPicture_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("shown");

    QTest::newRow("smaller stays") << QSize(120, 60) << QSize(120, 60);
    QTest::newRow("exactly the area") << QSize(260, 100) << QSize(260, 100);
    QTest::newRow("too wide") << QSize(520, 100) << QSize(260, 50);
    QTest::newRow("too tall") << QSize(100, 200) << QSize(50, 100);
    QTest::newRow("too large both ways") << QSize(1040, 800) << QSize(130, 100);
    QTest::newRow("one pixel too wide") << QSize(261, 100) << QSize(260, 99);
    QTest::newRow("a sliver keeps a pixel") << QSize(26000, 2) << QSize(260, 1);
}

void TestFeedParse::fitPicture()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, shown);
    QImage image(picture, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QImage fitted = feed::fitPicture(image);
    QCOMPARE(fitted.size(), shown);
    // Scaled, not cut: the picture's colour fills the whole result.
    QCOMPARE(fitted.pixelColor(shown.width() - 1, shown.height() - 1), QColor(Qt::blue));
}

QTEST_GUILESS_MAIN(TestFeedParse)
#include "tst_feedparse.moc"
