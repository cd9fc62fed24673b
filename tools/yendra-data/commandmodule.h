#pragma once

#include <QString>
#include <QStringList>

// The commands module of yendra-data: a shared module beside the program that holds every command
// needing Qt's picture or network libraries. Its one entry runs a command with its arguments and
// returns the exit code, or UnknownCommand for a name it does not know.
inline constexpr char CommandModuleFile[] = "yendra-data-commands.so";
inline constexpr char CommandModuleSymbol[] = "yendraDataRunCommand";
inline constexpr int UnknownCommand = -1;
using CommandModuleEntry = int (*)(const QString *command, const QStringList *args);
