// yendra-data: the command-line companion of Yendra's data folder.
#include "backupcommands.h"
#include "bookmarkhtmlcommands.h"
#include "commands.h"
#include "linkcommands.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {

void usage()
{
    std::fputs("usage: yendra-data init DIR\n"
               "       yendra-data dump DIR [--password-file F]\n"
               "       yendra-data load DIR FILE [--password-file F]\n"
               "       yendra-data check DIR [--password-file F]\n"
               "       yendra-data key TEXT\n"
               "       yendra-data search DIR [--address] QUERY [--password-file F]\n"
               "       yendra-data backup DIR FILE [--password-file F]\n"
               "       yendra-data restore DIR FILE [--password-file F]\n"
               "       yendra-data import-favorites DIR FOLDER\n"
               "       yendra-data make-old DIR FILE\n"
               "       yendra-data import-html DIR FILE [--password-file F]\n"
               "       yendra-data export-html DIR FILE [--password-file F]\n"
               "       yendra-data duplicates DIR [--password-file F]\n"
               "       yendra-data check-links DIR [--jobs N] [--timeout S] [--json] [--password-file F]\n",
               stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A reader that goes away must show up as a failed write with a message, not end the process
    // silently in the middle of its output.
    std::signal(SIGPIPE, SIG_IGN);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        usage();
        return 2;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("init"))
        return commandInit(args);
    if (command == QLatin1String("dump"))
        return commandDump(args);
    if (command == QLatin1String("load"))
        return commandLoad(args);
    if (command == QLatin1String("check"))
        return commandCheck(args);
    if (command == QLatin1String("key"))
        return commandKey(args);
    if (command == QLatin1String("search"))
        return commandSearch(args);
    if (command == QLatin1String("backup"))
        return commandBackup(args);
    if (command == QLatin1String("restore"))
        return commandRestore(args);
    if (command == QLatin1String("import-favorites"))
        return commandImportFavorites(args);
    if (command == QLatin1String("make-old"))
        return commandMakeOld(args);
    if (command == QLatin1String("import-html"))
        return commandImportHtml(args);
    if (command == QLatin1String("export-html"))
        return commandExportHtml(args);
    if (command == QLatin1String("duplicates"))
        return commandDuplicates(args);
    if (command == QLatin1String("check-links"))
        return commandCheckLinks(args);
    printError(QStringLiteral("unknown command \"%1\"").arg(command));
    usage();
    return 2;
}
