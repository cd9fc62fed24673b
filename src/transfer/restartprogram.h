#pragma once

#include <QString>

class Collection;
class Platform;

// Hands the data folder over to a new instance of the program after an import or a restore. In this
// order: the icon-list writer finishes its saves, the collection database is closed (its journal folded
// into the file), the single-instance guard is released, and only then is the program file started
// again, directly (no shell). The caller then ends this instance at once and touches nothing in the data
// folder, so the new instance never finds the database half-closed or the guard still held.
//
// collection may be null (nothing was opened). The folder is closed and the guard released even when a
// step fails; false when the icon lists could not be saved, the database could not be closed cleanly or
// the new instance could not be started, with *error saying which.
bool RestartProgram(Platform &platform, Collection *collection, QString *error);
