#include "search/pinyintable.h"
#include "search/searchkey.h"

#include <QTest>

class TestSearchKey : public QObject
{
    Q_OBJECT

private slots:
    void key_data();
    void key();
    void initial_data();
    void initial();
};

void TestSearchKey::key_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("key");

    const auto row = [](const char *name, const char *title, const char *key) {
        QTest::newRow(name) << QByteArray(title) << QByteArray(key);
    };
    // Malformed bytes are written in octal so that a following letter is not read as a digit.
    row("empty", "", "");
    row("ASCII copied with its case", "Qt Docs 6.4 <b>&~", "Qt Docs 6.4 <b>&~");
    row("initials then Latin", "百度 News", "bd News");
    row("an gives nothing, quan gives q", "安全", "q");
    row("zh ch sh give z c s", "中国长城上海", "zgccsh");
    row("readings without initial", "儿欧饿爱", "");
    row("y and w are initials", "一万", "yw");
    row("full-width letters", "ＡＢＣ", "ABC");
    row("full-width punctuation, both ends", "！ｈｔｔｐ：／／～", "!http://~");
    row("ideographic space", "百度　新闻", "bd xw");
    row("level-2 hanzi", "深圳亍丌", "szcj");
    row("level-2 hanzi without initial", "谙鹌a", "a");
    row("hanzi outside GB2312", "龍長x", "x");
    row("other non-ASCII adds nothing", "Café Ελλάδα ひらがな €5", "Caf   5");
    row("four-byte character", "a😀b", "ab");
    row("control bytes are ASCII", "a\tb\n", "a\tb\n");
    row("cut-off sequence before ASCII", "\344\270A", "A");
    row("cut-off sequence at the end", "A\xE4\xB8", "A");
    row("stray continuation bytes", "\200\277A", "A");
    row("lead byte not followed by continuation", "\344AB", "AB");
    row("overlong encoding of an ASCII letter", "\xC1\x81\xE0\x81\x81z", "z");
    row("invalid lead bytes", "\370\377b", "b");
    row("cut-off full-width form", "\357\274B", "B");
}

void TestSearchKey::key()
{
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, key);
    QCOMPARE(MakeSearchKey(title), key);
}

void TestSearchKey::initial_data()
{
    QTest::addColumn<uint>("codePoint");
    QTest::addColumn<char>("letter");

    // GB2312 level 1 follows its own order, which puts 长 under chang and 曾 under zeng.
    QTest::newRow("first level-1 hanzi 啊") << uint(U'啊') << char(0);
    QTest::newRow("first b 芭") << uint(U'芭') << 'b';
    QTest::newRow("长 by GB order") << uint(U'长') << 'c';
    QTest::newRow("曾 by GB order") << uint(U'曾') << 'z';
    QTest::newRow("last level-1 hanzi 座") << uint(U'座') << 'z';
    QTest::newRow("first level-2 hanzi 亍") << uint(U'亍') << 'c';
    QTest::newRow("level-2 zh 圳") << uint(U'圳') << 'z';
    QTest::newRow("lowest table code point 一") << uint(0x4E00) << 'y';
    QTest::newRow("highest table code point 龠") << uint(0x9FA0) << 'y';
    QTest::newRow("below the table") << uint(0x4DFF) << char(0);
    QTest::newRow("above the table") << uint(0x9FA1) << char(0);
    QTest::newRow("ASCII") << uint('b') << char(0);
    QTest::newRow("not a code point") << uint(0xFFFFFFFF) << char(0);
}

void TestSearchKey::initial()
{
    QFETCH(uint, codePoint);
    QFETCH(char, letter);
    QCOMPARE(PinyinInitial(char32_t(codePoint)), letter);
}

QTEST_GUILESS_MAIN(TestSearchKey)
#include "tst_searchkey.moc"
