#include "capture/siteiconrules.h"

#include <QTest>

class TestSiteIconRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostOf_data();
    void hostOf();
    void firstBodyOnlyForExactTypes_data();
    void firstBodyOnlyForExactTypes();
    void pageAddress_data();
    void pageAddress();
    void linkIcon_data();
    void linkIcon();
};

void TestSiteIconRules::hostOf_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");
    QTest::newRow("host and path") << "host.example/a/b.html"
                                   << "host.example";
    QTest::newRow("http") << "http://host.example/a/b.html"
                          << "host.example";
    QTest::newRow("capitalised scheme") << "HTTP://host.example/a/b.html"
                                        << "host.example";
    QTest::newRow("https") << "https://host.example/a/b.html"
                           << "host.example";
    QTest::newRow("mixed-case https") << "HttpS://host.example/a"
                                      << "host.example";
    QTest::newRow("bare host") << "host.example"
                               << "host.example";
    QTest::newRow("with port") << "http://127.0.0.1:8080/x"
                               << "127.0.0.1:8080";
    QTest::newRow("spaces around") << "  http://host.example/  "
                                   << "host.example";
    QTest::newRow("only spaces") << "   "
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("scheme only") << "http://"
                                 << "";
    QTest::newRow("path only") << "/a/b.html"
                               << "";
    QTest::newRow("scheme not at the start stays") << "host.example/http://x"
                                                   << "host.example";
}

void TestSiteIconRules::hostOf()
{
    QFETCH(QString, address);
    QFETCH(QString, host);
    QCOMPARE(siteicon::hostOf(address), host);
    if (!host.isEmpty())
        QCOMPARE(siteicon::faviconAddress(host).toString(),
                 QStringLiteral("http://") + host + QStringLiteral("/favicon.ico"));
}

void TestSiteIconRules::firstBodyOnlyForExactTypes_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("first");
    QTest::newRow("x-icon") << QByteArray("image/x-icon") << true;
    QTest::newRow("octet-stream") << QByteArray("application/octet-stream") << true;
    QTest::newRow("x-icon with a parameter") << QByteArray("image/x-icon; charset=x") << false;
    QTest::newRow("other letter case") << QByteArray("Image/X-Icon") << false;
    QTest::newRow("png") << QByteArray("image/png") << false;
    QTest::newRow("vnd icon") << QByteArray("image/vnd.microsoft.icon") << false;
    QTest::newRow("none") << QByteArray() << false;
}

void TestSiteIconRules::firstBodyOnlyForExactTypes()
{
    QFETCH(QByteArray, contentType);
    QFETCH(bool, first);
    QCOMPARE(siteicon::takesFirstBody(contentType), first);
}

void TestSiteIconRules::pageAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("page");
    QTest::newRow("no scheme") << "host.example/a/b.html"
                               << "http://host.example/a/b.html";
    QTest::newRow("https kept") << "https://host.example/a"
                                << "https://host.example/a";
    QTest::newRow("capitalised scheme") << "HTTP://host.example/"
                                        << "http://host.example/";
    QTest::newRow("file refused") << "file:///etc/passwd"
                                  << "";
    QTest::newRow("javascript refused") << "javascript:alert(1)"
                                        << "";
    QTest::newRow("empty") << "  "
                           << "";
}

void TestSiteIconRules::pageAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, page);
    const QUrl url = siteicon::pageAddress(address);
    QCOMPARE(url.isValid() ? url.toString() : QString(), page);
}

void TestSiteIconRules::linkIcon_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("icon");
    QTest::newRow("relative to the page")
        << QByteArray("<html><head><link rel=\"icon\" href=\"img/i.png\"></head></html>")
        << "http://site.example/a/img/i.png";
    QTest::newRow("root-relative, single quotes")
        << QByteArray("<LINK REL='shortcut icon' HREF='/favicon.png'>") << "http://site.example/favicon.png";
    QTest::newRow("stylesheet first is skipped")
        << QByteArray("<link rel=stylesheet href=a.css><link href=\"//cdn.example/i.ico\" rel=\"icon\">")
        << "http://cdn.example/i.ico";
    QTest::newRow("apple-touch-icon is not icon")
        << QByteArray("<link rel=\"apple-touch-icon-precomposed\" href=\"t.png\">") << "";
    QTest::newRow("entity in the address")
        << QByteArray("<link rel=\"icon\" href=\"/i?a=1&amp;b=2\">") << "http://site.example/i?a=1&b=2";
    QTest::newRow("file refused") << QByteArray("<link rel=\"icon\" href=\"file:///etc/passwd\">") << "";
    QTest::newRow("data refused") << QByteArray("<link rel=\"icon\" href=\"data:image/png;base64,AAAA\">") << "";
    QTest::newRow("no link") << QByteArray("<html><title>x</title></html>") << "";
}

void TestSiteIconRules::linkIcon()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, icon);
    const QUrl url = siteicon::linkIconAddress(html, QUrl(QStringLiteral("http://site.example/a/page.html")));
    QCOMPARE(url.isValid() ? url.toString() : QString(), icon);
}

QTEST_GUILESS_MAIN(TestSiteIconRules)
#include "tst_siteiconrules.moc"
