#include "commands.h"

#include "search/searchkey.h"
#include "search/searchmatch.h"
#include "store/recordlists.h"

#include <cstdio>

int commandKey(const QStringList &args)
{
    if (args.size() != 1) {
        printError(QStringLiteral("usage: yendra-data key TEXT"));
        return 2;
    }
    const QByteArray key = MakeSearchKey(args.first().toUtf8());
    std::printf("%s\n", key.constData());
    return 0;
}

int commandSearch(const QStringList &arguments)
{
    QStringList args = arguments;
    QByteArray password;
    if (!takePassword(&args, &password))
        return 2;
    SearchMode mode = SearchMode::Title;
    if (args.removeAll(QStringLiteral("--address")) > 0)
        mode = SearchMode::Address;
    if (args.size() != 2) {
        printError(QStringLiteral("usage: yendra-data search DIR [--address] QUERY [--password-file F]"));
        return 2;
    }
    EntryTable table;
    if (!readCollection(args.first(), password, &table))
        return 1;
    // The category the sidebar would show: the last number of the stored navigation path.
    const QList<int> path = RecordLists::pathNumbers(table.at(1).e);
    const int openCategory = path.isEmpty() ? 1 : path.last();
    const QList<int> results = MatchEntries(table, args.at(1).toUtf8(), mode, openCategory);
    QByteArray out;
    out.reserve(results.size() * 7);
    for (int n : results)
        out += QByteArray::number(n) + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
