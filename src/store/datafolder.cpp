#include "store/datafolder.h"

#include <QDir>

DataFolder DataFolder::ofProgramFolder(const QString &programFolder)
{
    return DataFolder(QDir(programFolder).filePath(QStringLiteral("data")));
}

QString DataFolder::file(const char *name) const
{
    return QDir(m_dir).filePath(QLatin1String(name));
}
