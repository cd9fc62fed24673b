#include "app/startup.h"

#include "platform/platform.h"
#include "store/recorddatabase.h"

#include <QFileInfo>

StartupDecision decideStartup(Platform &platform, const DataFolder &folder)
{
    StartupDecision decision;
    if (!platform.acquireGuard(folder.guardPath())) {
        decision.road = StartupDecision::Road::EndSilently;
        return decision;
    }

    const QString dbPath = folder.collectionPath();
    if (!QFileInfo::exists(dbPath)) {
        platform.releaseGuard();
        decision.error = QStringLiteral("%1: the collection database is missing").arg(dbPath);
        return decision;
    }
    QString error;
    int count = 0;
    bool isProtected = false;
    if (!RecordDatabase::inspect(dbPath, &count, &isProtected, &error)) {
        platform.releaseGuard();
        decision.error = error;
        return decision;
    }
    decision.recordCount = count;

    decision.screenSize = platform.screenSize();
    if (decision.screenSize.height() > MaxScreenHeight) {
        decision.road = StartupDecision::Road::EndSilently;
        return decision;
    }
    if (count == 2)
        decision.road = StartupDecision::Road::Welcome;
    else if (isProtected)
        decision.road = StartupDecision::Road::Password;
    else
        decision.road = StartupDecision::Road::Load;
    return decision;
}
