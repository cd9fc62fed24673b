#include "commands.h"

#include "store/collectionloader.h"
#include "store/datafolder.h"
#include "store/initialdata.h"
#include "store/recorddatabase.h"
#include "store/savefile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <cstdio>

namespace {

const char *const textKeys[] = {"a", "b", "c", "d", "e", "f"};
const char *const intKeys[] = {"g", "h", "i", "j", "k"};
const char *const boolKeys[] = {"m", "n", "o"};

QByteArray jsonString(const QByteArray &utf8)
{
    // QJsonValue escapes quotes, backslashes and control characters and keeps the rest as UTF-8.
    QByteArray quoted = QJsonDocument(QJsonObject{{QStringLiteral("s"), QString::fromUtf8(utf8)}})
                            .toJson(QJsonDocument::Compact);
    return quoted.mid(5, quoted.size() - 6); // strip {"s": and }
}

QByteArray dumpLine(const EntryRecord &r, int n)
{
    QByteArray line = "{\"rec\":" + QByteArray::number(n);
    const QByteArray *texts[] = {&r.a, &r.b, &r.c, &r.d, &r.e, &r.f};
    for (int i = 0; i < 6; ++i)
        line += ",\"" + QByteArray(textKeys[i]) + "\":" + jsonString(*texts[i]);
    const qint32 ints[] = {r.g, r.h, r.i, r.j, r.k};
    for (int i = 0; i < 5; ++i)
        line += ",\"" + QByteArray(intKeys[i]) + "\":" + QByteArray::number(ints[i]);
    const bool bools[] = {r.m, r.n, r.o};
    for (int i = 0; i < 3; ++i)
        line += ",\"" + QByteArray(boolKeys[i]) + "\":" + (bools[i] ? "true" : "false");
    return line + "}\n";
}

bool openCollection(RecordDatabase &db, const QString &dir, const QByteArray &password)
{
    if (!db.open(DataFolder(dir).collectionPath(), password)) {
        printError(db.errorString());
        return false;
    }
    return true;
}

// Checks one JSON line against the record layout and turns it into field values.
bool parseLine(const QByteArray &line, int expected, QList<std::pair<QByteArray, FieldValue>> *values, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    if (!doc.isObject()) {
        *error = parseError.errorString();
        return false;
    }
    const QJsonObject o = doc.object();
    if (o.size() != 15) {
        *error = QStringLiteral("a record has exactly the keys rec, a-f, g-k, m, n, o");
        return false;
    }
    const QJsonValue rec = o.value(QStringLiteral("rec"));
    if (!rec.isDouble() || rec.toDouble() != expected) {
        *error = QStringLiteral("\"rec\" must be %1 (the line's position)").arg(expected);
        return false;
    }
    for (const char *key : textKeys) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString()) {
            *error = QStringLiteral("\"%1\" must be a string").arg(QLatin1String(key));
            return false;
        }
        values->append({key, FieldValue::text(v.toString().toUtf8())});
    }
    for (const char *key : intKeys) {
        const QJsonValue v = o.value(QLatin1String(key));
        const double d = v.toDouble(0.5);
        if (!v.isDouble() || d != std::trunc(d) || d < -2147483648.0 || d > 2147483647.0) {
            *error = QStringLiteral("\"%1\" must be a 32-bit integer").arg(QLatin1String(key));
            return false;
        }
        values->append({key, FieldValue::integer(qint64(d))});
    }
    for (const char *key : boolKeys) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isBool()) {
            *error = QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key));
            return false;
        }
        values->append({key, FieldValue::logical(v.toBool())});
    }
    return true;
}

} // namespace

int commandDump(const QStringList &arguments)
{
    QStringList args = arguments;
    QByteArray password;
    if (!takePassword(&args, &password))
        return 2;
    if (args.size() != 1) {
        printError(QStringLiteral("usage: yendra-data dump DIR [--password-file F]"));
        return 2;
    }
    EntryTable table;
    if (!readCollection(args.first(), password, &table))
        return 1;
    for (int n = 1; n <= table.count(); ++n) {
        const QByteArray line = dumpLine(table.at(n), n);
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int commandLoad(const QStringList &arguments)
{
    QStringList args = arguments;
    QByteArray password;
    if (!takePassword(&args, &password))
        return 2;
    if (args.size() != 2) {
        printError(QStringLiteral("usage: yendra-data load DIR FILE [--password-file F]"));
        return 2;
    }
    QByteArray content;
    QString error;
    if (!readFile(args.at(1), qint64(4) << 30, &content, &error)) {
        printError(error);
        return 1;
    }
    // Every line is checked before the database is touched.
    QList<QList<std::pair<QByteArray, FieldValue>>> records;
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        records.append(QList<std::pair<QByteArray, FieldValue>>());
        if (!parseLine(lines[i], int(records.size()), &records.last(), &error)) {
            printError(QStringLiteral("%1, line %2: %3").arg(args.at(1)).arg(i + 1).arg(error));
            return 1;
        }
    }
    RecordDatabase db;
    if (!openCollection(db, args.first(), password))
        return 1;
    RecordDatabase::Transaction transaction(db);
    bool ok = db.clear();
    for (qsizetype r = 0; ok && r < records.size(); ++r) {
        ok = db.addBlank() == int(r + 1);
        for (const auto &[field, value] : records[r])
            ok = ok && db.write(int(r + 1), field, value);
    }
    if (!ok || !transaction.commit()) {
        printError(db.errorString());
        return 1;
    }
    return 0;
}
