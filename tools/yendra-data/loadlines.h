#pragma once

#include "store/entryrecord.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The records of a load file: one JSON object per line, in record order ("rec" is the line's place
// among the non-blank lines), every field present with its type. Blank lines are skipped. On the
// first fault returns false with *line (1-based, counting blank lines) and *error saying what is wrong.
bool parseLoadLines(const QByteArray &content, std::vector<EntryRecord> *records, qsizetype *line, QString *error);
