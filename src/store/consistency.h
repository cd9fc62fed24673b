#pragma once

#include "store/entrytable.h"

#include <QStringList>

// Checks that the collection's lists and records agree: every list names existing records, no record
// is in two lists, each listed record's g and e name its holder and the path to it, every image index
// exists in both icon lists, and both lists are equally long. Returns one line per problem.
QStringList checkConsistency(const EntryTable &table, int largeIcons, int smallIcons);
