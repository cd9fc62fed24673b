#include "commandmodule.h"
#include "backupcommands.h"
#include "bookmarkhtmlcommands.h"
#include "commands.h"
#include "linkcommands.h"

#include <utility>

extern "C" Q_DECL_EXPORT int yendraDataRunCommand(const QString *command, const QStringList *args)
{
    using Command = int (*)(const QStringList &);
    static constexpr std::pair<const char *, Command> commands[] = {
        {"init", commandInit},
        {"dump", commandDump},
        {"load", commandLoad},
        {"check", commandCheck},
        {"backup", commandBackup},
        {"restore", commandRestore},
        {"import-favorites", commandImportFavorites},
        {"make-old", commandMakeOld},
        {"import-html", commandImportHtml},
        {"export-html", commandExportHtml},
        {"duplicates", commandDuplicates},
        {"check-links", commandCheckLinks},
    };
    for (const auto &[name, run] : commands) {
        if (*command == QLatin1String(name))
            return run(*args);
    }
    return UnknownCommand;
}
