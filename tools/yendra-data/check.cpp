#include "commands.h"

#include "store/consistency.h"
#include "store/datafolder.h"
#include "store/iconlists.h"

#include <cstdio>

int commandCheck(const QStringList &arguments)
{
    QStringList args = arguments;
    QByteArray password;
    if (!takePassword(&args, &password))
        return 2;
    if (args.size() != 1) {
        printError(QStringLiteral("usage: yendra-data check DIR [--password-file F]"));
        return 2;
    }
    const DataFolder folder(args.first());
    EntryTable table;
    if (!readCollection(folder.dir(), password, &table))
        return 1;
    IconLists icons;
    QStringList problems;
    if (!icons.load(folder.smallListPath(), folder.largeListPath()))
        problems.append(icons.errorString());
    problems += checkConsistency(table, icons.largeList().count(), icons.smallList().count());
    for (const QString &p : problems)
        std::printf("%s\n", qPrintable(p));
    return problems.isEmpty() ? 0 : 1;
}
