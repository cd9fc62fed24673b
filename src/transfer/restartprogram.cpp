#include "transfer/restartprogram.h"

#include "platform/platform.h"
#include "store/collection.h"

bool RestartProgram(Platform &platform, Collection *collection, QString *error)
{
    QStringList problems;
    if (collection) {
        IconLists &icons = collection->icons();
        QString saveError;
        // A save that fails now is reported through saveFailed as it finishes.
        const auto connection = QObject::connect(&icons, &IconLists::saveFailed, &icons,
                                                 [&saveError](const QString &message) { saveError = message; });
        icons.waitForSaves();
        QObject::disconnect(connection);
        if (!saveError.isEmpty())
            problems.append(saveError);
        RecordDatabase &db = collection->database();
        // A journal left behind is replayed by the new instance's open; nothing is lost.
        if (db.isOpen() && !db.close())
            problems.append(db.errorString());
    }
    platform.releaseGuard();
    if (!platform.startProgram())
        problems.append(QStringLiteral("the program could not be started again; start it by hand"));
    if (error)
        *error = problems.join(QLatin1Char('\n'));
    return problems.isEmpty();
}
