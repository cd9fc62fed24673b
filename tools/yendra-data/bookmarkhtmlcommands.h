#pragma once

#include <QStringList>

// yendra-data import-html DIR FILE [--password-file F]: adds a Netscape bookmark file's tree to the
// collection as a new category at the end of the root category, all or nothing.
int commandImportHtml(const QStringList &args);
// yendra-data export-html DIR FILE [--password-file F]: writes the whole collection as a Netscape
// bookmark file; only reads the data folder.
int commandExportHtml(const QStringList &args);
