#include "commands.h"
#include "loadlines.h"

#include "platform/instanceguard.h"
#include "store/consistency.h"
#include "store/datafolder.h"
#include "store/iconlists.h"
#include "store/savefile.h"

#include <QJsonDocument>
#include <QJsonObject>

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

// Reads every record of a load file; prints the first fault with its line.
bool parseLoadFile(const QString &file, std::vector<EntryRecord> *records)
{
    QByteArray content;
    QString error;
    if (!readFile(file, qint64(4) << 30, &content, &error)) {
        printError(error);
        return false;
    }
    qsizetype line = 0;
    if (!parseLoadLines(content, records, &line, &error)) {
        printError(QStringLiteral("%1, line %2: %3").arg(file).arg(line).arg(error));
        return false;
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
