#include "loadlines.h"

#include "store/collectionloader.h"
#include "utf8text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <cstring>

namespace {

QString quotedKey(const char *key)
{
    return QLatin1Char('"') + QLatin1String(key) + QLatin1Char('"');
}

bool parseTexts(const QJsonObject &o, EntryRecord *r, QString *error)
{
    for (int f = 0; f < FieldCount; ++f) {
        if (fieldKind(Field(f)) != FieldKind::Text)
            continue;
        const QByteArray name = fieldName(Field(f));
        const char *key = name.constData();
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString()) {
            *error = QStringLiteral("%1 must be a string").arg(quotedKey(key));
            return false;
        }
        const QString text = v.toString();
        // An escaped half of a surrogate pair (\ud800) has no UTF-8 form; it would be stored as "?".
        if (!QStringView(text).isValidUtf16()) {
            *error = QStringLiteral("%1 is not valid UTF-8: it holds an unpaired surrogate escape").arg(quotedKey(key));
            return false;
        }
        *textMember(*r, Field(f)) = text.toUtf8();
    }
    return true;
}

bool parseNumbers(const QJsonObject &o, EntryRecord *r, QString *error)
{
    for (int f = 0; f < FieldCount; ++f) {
        if (fieldKind(Field(f)) != FieldKind::Integer)
            continue;
        const QByteArray name = fieldName(Field(f));
        const char *key = name.constData();
        const QJsonValue v = o.value(QLatin1String(key));
        const double d = v.toDouble(0.5);
        if (!v.isDouble() || d != std::trunc(d) || d < -2147483648.0 || d > 2147483647.0) {
            *error = QStringLiteral("%1 must be a 32-bit integer").arg(quotedKey(key));
            return false;
        }
        // The conversion the collection's load applies to a stored integer.
        CollectionLoader::fill(r, Field(f), FieldValue::integer(qint64(d)));
    }
    for (int f = 0; f < FieldCount; ++f) {
        if (fieldKind(Field(f)) != FieldKind::Logical)
            continue;
        const QByteArray name = fieldName(Field(f));
        const char *key = name.constData();
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isBool()) {
            *error = QStringLiteral("%1 must be true or false").arg(quotedKey(key));
            return false;
        }
        *logicalMember(*r, Field(f)) = v.toBool();
    }
    return true;
}

// Checks one JSON line against the record layout and turns it into the record it describes.
bool parseLine(const QByteArray &line, int expected, EntryRecord *record, QString *error)
{
    const qsizetype bad = invalidUtf8At(line);
    if (bad >= 0) {
        const QByteArray key = jsonKeyBefore(line, bad);
        *error = key.isEmpty() ? QStringLiteral("not valid UTF-8 (byte %1)").arg(bad + 1)
                               : QStringLiteral("%1 is not valid UTF-8").arg(quotedKey(key.constData()));
        return false;
    }
    // An array or a lone value would otherwise get the parser's "no error occurred" or "illegal value".
    if (!line.trimmed().startsWith('{')) {
        *error = QStringLiteral("a record must be a JSON object");
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1 at byte %2").arg(parseError.errorString()).arg(parseError.offset + 1);
        return false;
    }
    const QJsonObject o = doc.object();
    if (o.size() != FieldCount + 1) {
        *error = QStringLiteral("a record has exactly the keys rec, a-f, g-k, m, n, o");
        return false;
    }
    const QJsonValue rec = o.value(QStringLiteral("rec"));
    if (!rec.isDouble() || rec.toDouble() != expected) {
        *error = QStringLiteral("\"rec\" must be %1 (the line's position)").arg(expected);
        return false;
    }
    record->number = expected;
    return parseTexts(o, record, error) && parseNumbers(o, record, error);
}

// A reader for lines in the form dump writes (and any plain JSON writer): keys without escapes, texts
// whose only escapes are the one-letter ones, integers without fraction or exponent, true and false.
// It takes a line only when it is certain of the same record the JSON parser would give; anything
// else (every fault included) goes to parseLine, which also words the error. Parsing 100,000 lines
// through QJsonDocument costs about as much as writing the records to the database.
class QuickLine
{
public:
    explicit QuickLine(QByteArrayView line) : m_p(line.data()), m_end(line.data() + line.size()) {}

    bool read(int expected, EntryRecord *record)
    {
        int seen = 0; // bit f for field f, bit FieldCount for "rec"
        skipSpace();
        if (!take('{'))
            return false;
        for (;;) {
            skipSpace();
            const int key = readKey();
            if (key < 0 || (seen & (1 << key)))
                return false;
            seen |= 1 << key;
            skipSpace();
            if (!take(':'))
                return false;
            skipSpace();
            if (!readValue(key, expected, record))
                return false;
            skipSpace();
            if (take('}'))
                break;
            if (!take(','))
                return false;
        }
        skipSpace();
        return m_p == m_end && seen == (1 << (FieldCount + 1)) - 1;
    }

private:
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n'))
            ++m_p;
    }
    bool take(char c)
    {
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }
    // The field a key names, FieldCount for "rec", -1 for anything else.
    int readKey()
    {
        if (!take('"'))
            return -1;
        const char *start = m_p;
        while (m_p < m_end && *m_p >= 'a' && *m_p <= 'z')
            ++m_p;
        const QByteArrayView key(start, m_p - start);
        if (!take('"'))
            return -1;
        if (key == "rec")
            return FieldCount;
        for (int f = 0; f < FieldCount; ++f) {
            if (key.size() == 1 && key[0] == fieldLetter(Field(f)))
                return f;
        }
        return -1;
    }
    bool readValue(int key, int expected, EntryRecord *r)
    {
        if (key == FieldCount) {
            qint64 rec = 0;
            return readInteger(&rec) && rec == expected && (r->number = expected, true);
        }
        const Field field = Field(key);
        switch (fieldKind(field)) {
        case FieldKind::Text:
            return readText(textMember(*r, field));
        case FieldKind::Integer: {
            qint64 v = 0;
            if (!readInteger(&v) || v < -2147483648LL || v > 2147483647LL)
                return false;
            *integerMember(*r, field) = qint32(v);
            return true;
        }
        case FieldKind::Logical:
            return readLogical(logicalMember(*r, field));
        }
        return false;
    }
    // -?(0|[1-9][0-9]*) of at most ten digits, not followed by a fraction or an exponent; not -0.
    bool readInteger(qint64 *out)
    {
        const bool negative = take('-');
        const char *start = m_p;
        qint64 v = 0;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9' && m_p - start < 11)
            v = v * 10 + (*m_p++ - '0');
        const qsizetype digits = m_p - start;
        if (digits == 0 || digits > 10 || (*start == '0' && (digits > 1 || negative)))
            return false;
        if (m_p < m_end && (*m_p == '.' || *m_p == 'e' || *m_p == 'E' || (*m_p >= '0' && *m_p <= '9')))
            return false;
        *out = negative ? -v : v;
        return true;
    }
    bool readLogical(bool *out)
    {
        const QByteArrayView rest(m_p, m_end - m_p);
        if (rest.startsWith("true")) {
            m_p += 4;
            *out = true;
            return true;
        }
        if (rest.startsWith("false")) {
            m_p += 5;
            *out = false;
            return true;
        }
        return false;
    }
    bool readText(QByteArray *out)
    {
        if (!take('"'))
            return false;
        const char *start = m_p;
        while (m_p < m_end && *m_p != '"' && *m_p != '\\' && uchar(*m_p) >= 0x20)
            ++m_p;
        if (m_p < m_end && *m_p == '"') {
            *out = QByteArray(start, m_p - start);
            ++m_p;
            return true;
        }
        QByteArray text(start, m_p - start);
        while (m_p < m_end && *m_p != '"') {
            const char c = *m_p++;
            if (uchar(c) < 0x20)
                return false;
            if (c != '\\') {
                text += c;
                continue;
            }
            if (m_p == m_end)
                return false;
            const char *const plain = "\"\\/bfnrt";
            const char *const meant = "\"\\/\b\f\n\r\t";
            const char *at = std::strchr(plain, *m_p);
            if (*m_p == 0 || !at)
                return false; // \u and anything unknown
            text += meant[at - plain];
            ++m_p;
        }
        if (!take('"'))
            return false;
        *out = text;
        return true;
    }

    const char *m_p;
    const char *m_end;
};

} // namespace

bool parseLoadLines(const QByteArray &content, std::vector<EntryRecord> *records, qsizetype *line, QString *error)
{
    qsizetype number = 0;
    for (qsizetype start = 0; start <= content.size();) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        const QByteArrayView text = QByteArrayView(content).sliced(start, end - start);
        start = end + 1;
        ++number;
        if (text.trimmed().isEmpty())
            continue;
        EntryRecord r;
        const int expected = int(records->size() + 1);
        // The quick reader needs well-formed UTF-8, which parseLine checks first as well.
        if (invalidUtf8At(text) < 0 && QuickLine(text).read(expected, &r)) {
            records->push_back(std::move(r));
            continue;
        }
        r = EntryRecord();
        if (!parseLine(text.toByteArray(), expected, &r, error)) {
            *line = number;
            return false;
        }
        records->push_back(std::move(r));
    }
    return true;
}
