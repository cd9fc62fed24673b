#include "edit/editfixture.h"
#include "views/entrytooltip.h"

#include <QTest>

// The tooltip of a list row as the table of what it tells for each kind of record.
class TestEntryTooltip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void text_data();
    void text();
    void richTextShowsMarkupAsTyped();
    void pathRowName();

private:
    EditFixture m_fixture;
    int m_plain = 0;
    int m_remarked = 0;
    int m_category = 0;
    int m_emptyCategory = 0;
    int m_inside = 0;
    int m_freed = 0;
    int m_held = 0;
    int m_markup = 0;
};

void TestEntryTooltip::initTestCase()
{
    TestCollection &files = m_fixture.files;
    QVERIFY2(files.isValid(), qPrintable(files.errorString()));
    const QByteArray longTitle = "A title far too long for the row, so the row cuts it short with an ellipsis";
    m_plain = files.addBookmark(1, longTitle, "http://example.org/a/very/long/path/that/never/fits.html");
    m_remarked = files.addBookmark(1, "百度 News", "http://news.example.cn/");
    files.setText(m_remarked, "c", "每天看\n第二行");
    m_category = files.addCategory(1, "Reading");
    m_inside = files.addBookmark(m_category, "Inside", "http://inside.example/");
    files.addBookmark(m_category, "Inside too", "http://inside.example/2");
    m_emptyCategory = files.addCategory(1, "Empty");
    m_freed = files.addBookmark(1, "Gone", "http://gone.example/");
    files.setBool(m_freed, "m", true);
    m_held = files.addBookmark(1, "Held", "http://held.example/");
    files.setBool(m_held, "n", true);
    m_markup = files.addBookmark(1, "<b>bold</b> & co", "http://x.example/?a=1&b=<2>");
    QString error;
    QVERIFY2(m_fixture.load(&error), qPrintable(error));
}

void TestEntryTooltip::text_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bookmark without remark: whole title and address")
        << m_plain
        << QStringLiteral("A title far too long for the row, so the row cuts it short with an ellipsis\n"
                          "http://example.org/a/very/long/path/that/never/fits.html");
    QTest::newRow("bookmark with remark: the remark's own lines follow")
        << m_remarked << QStringLiteral("百度 News\nhttp://news.example.cn/\n每天看\n第二行");
    QTest::newRow("category: name and number of entries") << m_category << QStringLiteral("Reading\n共 2 项");
    QTest::newRow("empty category") << m_emptyCategory << QStringLiteral("Empty\n共 0 项");
    QTest::newRow("bookmark inside a category") << m_inside << QStringLiteral("Inside\nhttp://inside.example/");
    QTest::newRow("freed record: nothing") << m_freed << QString();
    QTest::newRow("picked-up record: nothing") << m_held << QString();
    QTest::newRow("new-items record: nothing") << int(FixedRecords::NewItems) << QString();
    QTest::newRow("no record (a row without a number)") << 0 << QString();
    QTest::newRow("past the table") << 100000 << QString();
}

void TestEntryTooltip::text()
{
    QFETCH(int, record);
    QFETCH(QString, expected);
    const EntryTable &table = m_fixture.collection->table();
    QCOMPARE(EntryTooltip::text(table, record), expected);
    // The rich form exists exactly when the plain one does.
    QCOMPARE(EntryTooltip::richText(table, record).isEmpty(), expected.isEmpty());
}

void TestEntryTooltip::richTextShowsMarkupAsTyped()
{
    const QString rich = EntryTooltip::richText(m_fixture.collection->table(), m_markup);
    QVERIFY2(rich.contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; co")), qPrintable(rich));
    QVERIFY2(rich.contains(QStringLiteral("http://x.example/?a=1&amp;b=&lt;2&gt;")), qPrintable(rich));
    QVERIFY(!rich.contains(QStringLiteral("<b>bold")));
    // A remark's line break becomes a line of the tooltip.
    const QString remarked = EntryTooltip::richText(m_fixture.collection->table(), m_remarked);
    QVERIFY2(remarked.contains(QStringLiteral("每天看<br>第二行")), qPrintable(remarked));
}

void TestEntryTooltip::pathRowName()
{
    QCOMPARE(EntryTooltip::nameRichText(QString()), QString());
    const QString rich = EntryTooltip::nameRichText(QStringLiteral("<Tools & Kits>"));
    QVERIFY2(rich.contains(QStringLiteral("&lt;Tools &amp; Kits&gt;")), qPrintable(rich));
}

QTEST_GUILESS_MAIN(TestEntryTooltip)
#include "tst_entrytooltip.moc"
