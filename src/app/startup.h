#pragma once

#include "store/datafolder.h"

#include <QSize>
#include <QString>

class Platform;

// The first decisions of a run, made before any window shows: whether this process may run at all,
// and which of the three roads it takes.
struct StartupDecision
{
    enum class Road {
        EndSilently, // guard file missing or held by a running instance, or screen too tall
        Failed,      // the collection database cannot be used; `error` says why
        Welcome,     // a new collection of only its two fixed records
        Password,    // a protected collection
        Load,        // any other collection: load at once
    };
    Road road = Road::Failed;
    QString error;
    int recordCount = 0;
    QSize screenSize;
};

// The tallest screen the backdrop can cover.
inline constexpr int MaxScreenHeight = 5000;

// Takes the single-instance guard, examines the collection database and the screen, and picks the road.
// On EndSilently and Failed nothing has been written; the guard is released again on Failed.
StartupDecision decideStartup(Platform &platform, const DataFolder &folder);
