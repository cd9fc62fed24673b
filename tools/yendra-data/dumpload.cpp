#include "commands.h"
#include "loadlines.h"
#include "utf8text.h"

#include "platform/instanceguard.h"
#include "store/consistency.h"
#include "store/datafolder.h"
#include "store/iconlists.h"
#include "store/initialdata.h"
#include "store/savefile.h"
#include "transfer/collectionreplace.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>
#include <string>
#include <vector>

namespace {

QByteArray jsonStringByQt(const QByteArray &utf8)
{
    // QJsonValue escapes quotes, backslashes and control characters and keeps the rest as UTF-8.
    QByteArray quoted =
        QJsonDocument(QJsonObject{{QStringLiteral("s"), QString::fromUtf8(utf8)}}).toJson(QJsonDocument::Compact);
    return quoted.mid(5, quoted.size() - 6); // strip {"s": and }
}

// Appends text as a JSON string exactly as QJsonDocument writes it (quotes, backslashes and control
// characters escaped, \u00xx in lower case where no short escape exists, the rest as it is), without
// its cost per value. Text that is not well-formed UTF-8 goes through QJsonDocument, which replaces
// what it cannot read.
void appendJsonString(std::string *out, const QByteArray &utf8)
{
    if (invalidUtf8At(utf8) >= 0) {
        const QByteArray quoted = jsonStringByQt(utf8);
        out->append(quoted.constData(), size_t(quoted.size()));
        return;
    }
    static const char hex[] = "0123456789abcdef";
    *out += '"';
    const char *p = utf8.constData();
    const char *const end = p + utf8.size();
    while (p < end) {
        const char *run = p;
        while (p < end && uchar(*p) >= 0x20 && *p != '"' && *p != '\\')
            ++p;
        out->append(run, size_t(p - run));
        if (p == end)
            break;
        const char c = *p++;
        *out += '\\';
        switch (c) {
        case '"':
        case '\\':
            *out += c;
            break;
        case '\b':
            *out += 'b';
            break;
        case '\f':
            *out += 'f';
            break;
        case '\n':
            *out += 'n';
            break;
        case '\r':
            *out += 'r';
            break;
        case '\t':
            *out += 't';
            break;
        default:
            *out += "u00";
            *out += hex[uchar(c) >> 4];
            *out += hex[uchar(c) & 0xF];
        }
    }
    *out += '"';
}

void appendNumber(std::string *out, qint64 v)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out->append(digits, size_t(end - digits));
}

void appendDumpLine(std::string *out, const EntryRecord &r, int n)
{
    *out += "{\"rec\":";
    appendNumber(out, n);
    for (int f = 0; f < FieldCount; ++f) {
        const Field field = Field(f);
        const char name[] = {',', '"', fieldLetter(field), '"', ':'};
        out->append(name, sizeof name);
        switch (fieldKind(field)) {
        case FieldKind::Text:
            appendJsonString(out, *textMember(r, field));
            break;
        case FieldKind::Integer:
            appendNumber(out, storedValue(r, field).toInteger());
            break;
        case FieldKind::Logical:
            *out += storedValue(r, field).toLogical() ? "true" : "false";
            break;
        }
    }
    *out += "}\n";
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
    QString error;
    if (!transaction.isActive() || !CollectionReplace::writeRecords(db, records, {}, &error) || !transaction.commit()) {
        printError(error.isEmpty() ? db.errorString() : error);
        return false;
    }
    return true;
}

} // namespace

int commandDump(const QStringList &arguments)
{
    QStringList args = arguments;
    std::optional<QByteArray> password;
    if (!takeArguments(&args, 1, "yendra-data dump DIR [--password-file F]", &password))
        return 2;
    RecordDatabase db;
    EntryTable table;
    if (!openCollection(args.first(), password, RecordDatabase::Access::ReadOnly, &db, &table))
        return 1;
    // Written in blocks of some hundred kilobytes: one write per line costs more than the lines.
    std::string out;
    out.reserve(1 << 18);
    bool written = true;
    for (int n = 1; n <= table.count() && written; ++n) {
        appendDumpLine(&out, table.at(n), n);
        if (out.size() >= (1 << 18) - 4096 || n == table.count()) {
            written = writeOutput(QByteArrayView(out.data(), qsizetype(out.size())));
            out.clear();
        }
    }
    return finishOutput(0);
}

int commandLoad(const QStringList &arguments)
{
    QStringList args = arguments;
    std::optional<QByteArray> password;
    if (!takeArguments(&args, 2, "yendra-data load DIR FILE [--password-file F]", &password))
        return 2;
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
    return writeRecords(db, records) ? 0 : 1;
}

int commandInit(const QStringList &args)
{
    if (args.size() != 1) {
        printError(QStringLiteral("usage: yendra-data init DIR"));
        return 2;
    }
    QString error;
    if (!createInitialDataFolder(args.first(), &error)) {
        printError(error);
        return 1;
    }
    return 0;
}
