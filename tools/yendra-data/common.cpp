#include "commands.h"

#include "store/collectionloader.h"
#include "store/datafolder.h"
#include "store/initialdata.h"
#include "store/recorddatabase.h"
#include "store/savefile.h"

#include <cstdio>

void printError(const QString &message)
{
    std::fprintf(stderr, "yendra-data: %s\n", qPrintable(message));
}

bool readCollection(const QString &dir, const QByteArray &password, EntryTable *table)
{
    RecordDatabase db;
    if (!db.open(DataFolder(dir).collectionPath(), password)) {
        printError(db.errorString());
        return false;
    }
    CollectionLoader loader;
    if (!loader.load(db, table)) {
        printError(loader.errorString());
        return false;
    }
    return true;
}

bool takePassword(QStringList *args, QByteArray *password)
{
    const qsizetype at = args->indexOf(QStringLiteral("--password-file"));
    if (at < 0)
        return true;
    if (at + 1 >= args->size()) {
        printError(QStringLiteral("--password-file needs a file name"));
        return false;
    }
    const QString file = args->at(at + 1);
    args->remove(at, 2);
    QString error;
    if (!readFile(file, 4096, password, &error)) {
        printError(error);
        return false;
    }
    // A password file written by an editor ends with a newline that is not part of the password.
    while (password->endsWith('\n') || password->endsWith('\r'))
        password->chop(1);
    return true;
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
