#include "capture/droppedlink.h"

#include <QMimeData>
#include <QTest>

namespace {

QByteArray utf16(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

} // namespace

class TestDroppedLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void link_data();
    void link();
};

void TestDroppedLink::link_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");

    QTest::newRow("uri-list") << "text/uri-list" << QByteArray("http://a.example/x\r\n") << "http://a.example/x"
                              << "http://a.example/x";
    QTest::newRow("uri-list, comment and second link")
        << "text/uri-list" << QByteArray("# dragged\r\nfile:///tmp/a\r\nhttps://b.example/\r\n") << "https://b.example/"
        << "https://b.example/";
    QTest::newRow("x-moz-url with a title")
        << "text/x-moz-url" << utf16(QString::fromUtf8("https://c.example/p\n新闻 页")) << QString::fromUtf8("新闻 页")
        << "https://c.example/p";
    QTest::newRow("x-moz-url without a title")
        << "text/x-moz-url" << utf16(QStringLiteral("http://d.example/")) << "http://d.example/"
        << "http://d.example/";
    QTest::newRow("file URL is a dropped file, not a link")
        << "text/uri-list" << QByteArray("file:///home/u/a.txt\r\n") << ""
        << "";
    QTest::newRow("javascript refused") << "text/uri-list" << QByteArray("javascript:alert(1)\r\n") << ""
                                        << "";
    QTest::newRow("javascript in x-moz-url refused")
        << "text/x-moz-url" << utf16(QStringLiteral("javascript:alert(1)\nx")) << ""
        << "";
    QTest::newRow("plain text is no link") << "text/plain" << QByteArray("http://e.example/") << ""
                                           << "";
}

void TestDroppedLink::link()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, title);
    QFETCH(QString, address);
    QMimeData data;
    data.setData(format, bytes);
    const DroppedLink link = droppedLink(data);
    QCOMPARE(link.title, title);
    QCOMPARE(link.address, address);
    QCOMPARE(link.isNull(), address.isEmpty());
}

QTEST_GUILESS_MAIN(TestDroppedLink)
#include "tst_droppedlink.moc"
