#pragma once

#include <QStringList>

// yendra-data duplicates DIR [--password-file F]: every address kept by more than one bookmark, largest
// groups first. Exit 0 when there are none, 1 when there are some, 2 for wrong usage or a collection
// that cannot be read.
int commandDuplicates(const QStringList &args);
// yendra-data check-links DIR [--jobs N] [--timeout S] [--json] [--password-file F]: asks every http
// and https bookmark's server whether the page is still there and lists the ones that fail. Never
// changes the collection. Exit 0 when every address answers, 1 when some fail, 2 for wrong usage or a
// collection that cannot be read.
int commandCheckLinks(const QStringList &args);
