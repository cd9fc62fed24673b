#include "commands.h"

#include "platform/instanceguard.h"
#include "store/collectionloader.h"
#include "store/consistency.h"
#include "store/datafolder.h"
#include "store/iconlists.h"
#include "store/savefile.h"
#include "utf8text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <vector>

namespace {

QByteArray jsonString(const QByteArray &utf8)
{
    // QJsonValue escapes quotes, backslashes and control characters and keeps the rest as UTF-8.
    QByteArray quoted =
        QJsonDocument(QJsonObject{{QStringLiteral("s"), QString::fromUtf8(utf8)}}).toJson(QJsonDocument::Compact);
    return quoted.mid(5, quoted.size() - 6); // strip {"s": and }
}

QByteArray dumpLine(const EntryRecord &r, int n)
{
    QByteArray line = "{\"rec\":" + QByteArray::number(n);
    for (int f = 0; f < FieldCount; ++f) {
        const FieldValue value = storedValue(r, Field(f));
        line += ",\"" + fieldName(Field(f)) + "\":";
        if (value.type() == FieldValue::Type::Text)
            line += jsonString(value.data());
        else if (value.type() == FieldValue::Type::Integer)
            line += QByteArray::number(value.toInteger());
        else
            line += value.toLogical() ? "true" : "false";
    }
    return line + "}\n";
}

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

// Reads every record of a load file; prints the first fault with its line.
bool parseLoadFile(const QString &file, std::vector<EntryRecord> *records)
{
    QByteArray content;
    QString error;
    if (!readFile(file, qint64(4) << 30, &content, &error)) {
        printError(error);
        return false;
    }
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        EntryRecord r;
        if (!parseLine(lines[i], int(records->size() + 1), &r, &error)) {
            printError(QStringLiteral("%1, line %2: %3").arg(file).arg(i + 1).arg(error));
            return false;
        }
        records->push_back(std::move(r));
    }
    return true;
}

// Refuses records that `check` would find fault with, against the folder's icon lists as they are.
bool checkLoadable(const QString &file, const DataFolder &folder, const std::vector<EntryRecord> &records)
{
    if (records.empty()) {
        printError(QStringLiteral("%1: holds no records; a collection needs at least records 1 and 2").arg(file));
        return false;
    }
    IconLists icons;
    if (!icons.load(folder.smallListPath(), folder.largeListPath())) {
        printError(icons.errorString());
        return false;
    }
    const QStringList problems = checkConsistency(records, icons.largeList().count(), icons.smallList().count());
    for (const QString &p : problems)
        printError(QStringLiteral("%1: %2").arg(file, p));
    if (!problems.isEmpty())
        printError(QStringLiteral("%1: not loaded; the collection was not changed").arg(folder.dir()));
    return problems.isEmpty();
}

bool writeRecords(RecordDatabase &db, const std::vector<EntryRecord> &records)
{
    RecordDatabase::Transaction transaction(db);
    bool ok = db.clear();
    for (size_t i = 0; ok && i < records.size(); ++i) {
        const int n = int(i + 1);
        const EntryRecord &r = records[i];
        ok = db.addBlank() == n;
        for (int f = 0; ok && f < FieldCount; ++f)
            ok = db.write(n, fieldName(Field(f)), storedValue(r, Field(f)));
    }
    return ok && transaction.commit();
}

} // namespace

int commandDump(const QStringList &arguments)
{
    QStringList args = arguments;
    std::optional<QByteArray> password;
    if (!takePassword(&args, &password))
        return 2;
    if (args.size() != 1) {
        printError(QStringLiteral("usage: yendra-data dump DIR [--password-file F]"));
        return 2;
    }
    RecordDatabase db;
    EntryTable table;
    if (!openCollection(args.first(), password, RecordDatabase::Access::ReadOnly, &db, &table))
        return 1;
    for (int n = 1; n <= table.count() && writeOutput(dumpLine(table.at(n), n)); ++n) {
    }
    return finishOutput(0);
}

int commandLoad(const QStringList &arguments)
{
    QStringList args = arguments;
    std::optional<QByteArray> password;
    if (!takePassword(&args, &password))
        return 2;
    if (args.size() != 2) {
        printError(QStringLiteral("usage: yendra-data load DIR FILE [--password-file F]"));
        return 2;
    }
    const DataFolder folder(args.first());
    const QString file = args.at(1);
    // Everything is checked before the database is touched; the guard keeps a running sidebar's
    // collection from being replaced under it.
    std::vector<EntryRecord> records;
    InstanceGuard guard;
    if (!parseLoadFile(file, &records) || !takeGuard(folder, &guard) || !checkLoadable(file, folder, records))
        return 1;
    RecordDatabase db;
    if (!openCollection(folder.dir(), password, RecordDatabase::Access::ReadWrite, &db))
        return 1;
    if (!writeRecords(db, records)) {
        printError(db.errorString());
        return 1;
    }
    return 0;
}
