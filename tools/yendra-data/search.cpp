#include "commands.h"

#include "search/searchkey.h"
#include "search/searchmatch.h"
#include "views/pathtrail.h"

int commandKey(const QStringList &args)
{
    if (args.size() != 1) {
        printError(QStringLiteral("usage: yendra-data key TEXT"));
        return 2;
    }
    writeOutput(MakeSearchKey(args.first().toUtf8()) + '\n');
    return finishOutput(0);
}

int commandSearch(const QStringList &arguments)
{
    QStringList args = arguments;
    std::optional<QByteArray> password;
    if (!takePassword(&args, &password))
        return 2;
    SearchMode mode = SearchMode::Title;
    if (args.removeAll(QStringLiteral("--address")) > 0)
        mode = SearchMode::Address;
    if (args.size() != 2) {
        printError(QStringLiteral("usage: yendra-data search DIR [--address] QUERY [--password-file F]"));
        return 2;
    }
    RecordDatabase db;
    EntryTable table;
    if (!openCollection(args.first(), password, RecordDatabase::Access::ReadOnly, &db, &table))
        return 1;
    if (table.count() < 2) {
        printError(QStringLiteral("%1: the collection lacks its two fixed records").arg(db.path()));
        return 1;
    }
    // The category the sidebar shows, from the stored navigation path by the sidebar's own rule (a
    // damaged path means the root), since the search never lists the category it was started from.
    int openCategory = 1;
    PathTrail::fromStoredPath(table.at(1).path, table, &openCategory);
    const QList<int> results = MatchEntries(table, args.at(1).toUtf8(), mode, openCategory);
    QByteArray out;
    out.reserve(results.size() * 7);
    for (int n : results)
        out += QByteArray::number(n) + '\n';
    writeOutput(out);
    return finishOutput(0);
}
