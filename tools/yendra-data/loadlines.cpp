#include "loadlines.h"

#include "store/collectionloader.h"
#include "utf8text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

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

} // namespace

bool parseLoadLines(const QByteArray &content, std::vector<EntryRecord> *records, qsizetype *line, QString *error)
{
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        EntryRecord r;
        if (!parseLine(lines[i], int(records->size() + 1), &r, error)) {
            *line = i + 1;
            return false;
        }
        records->push_back(std::move(r));
    }
    return true;
}
