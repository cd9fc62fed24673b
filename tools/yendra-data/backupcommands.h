#pragma once

#include <QStringList>

// yendra-data backup DIR FILE [--password-file F]: writes the data folder's backup file (the format
// the sidebar writes as "bak.u" on the desktop).
int commandBackup(const QStringList &args);
// yendra-data restore DIR FILE [--password-file F]: puts a backup file's four files in place of the
// data folder's, after the same checks the sidebar makes.
int commandRestore(const QStringList &args);
