#include "commands.h"

#include "store/consistency.h"
#include "store/datafolder.h"
#include "store/iconlists.h"

int commandCheck(const QStringList &arguments)
{
    QStringList args = arguments;
    std::optional<QByteArray> password;
    if (!takeArguments(&args, 1, "yendra-data check DIR [--password-file F]", &password))
        return 2;
    const DataFolder folder(args.first());
    RecordDatabase db;
    EntryTable table;
    if (!openCollection(folder.dir(), password, RecordDatabase::Access::ReadOnly, &db, &table))
        return 1;
    IconLists icons;
    QStringList problems;
    if (!icons.load(folder.smallListPath(), folder.largeListPath()))
        problems.append(icons.errorString());
    problems += checkConsistency(table, icons.largeList().count(), icons.smallList().count());
    for (const QString &p : problems)
        writeOutput(QString(p + QLatin1Char('\n')).toUtf8());
    return finishOutput(problems.isEmpty() ? 0 : 1);
}
