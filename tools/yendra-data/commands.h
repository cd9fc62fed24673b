#pragma once

#include "store/entrytable.h"

#include <QStringList>

// The subcommands of yendra-data. Each returns the process exit code and prints its own errors.
int commandInit(const QStringList &args);
int commandDump(const QStringList &args);
int commandLoad(const QStringList &args);
int commandCheck(const QStringList &args);
int commandKey(const QStringList &args);
int commandSearch(const QStringList &args);

// Shared option handling: "--password-file F" anywhere among args. Removes it from args.
bool takePassword(QStringList *args, QByteArray *password);
void printError(const QString &message);

// Opens the collection of data folder dir and reads every record; prints the error on failure.
bool readCollection(const QString &dir, const QByteArray &password, EntryTable *table);
