#include "support/fakeplatform.h"

#include <QFileInfo>

FakePlatform::FakePlatform(const QString &programFolder, QSize screen)
    : m_programFolder(programFolder), m_screen(screen), m_desktop(programFolder + QStringLiteral("/Desktop")),
      m_favorites(programFolder + QStringLiteral("/Favorites"))
{
}

bool FakePlatform::openAddress(const QString &address)
{
    openedAddresses.append(address);
    return true;
}

bool FakePlatform::startProgram(const QStringList &arguments)
{
    startedPrograms.append(arguments);
    return true;
}

bool FakePlatform::acquireGuard(const QString &guardPath)
{
    if (!QFileInfo::exists(guardPath) || m_heldElsewhere)
        return false;
    m_guardHeld = true;
    return true;
}

void FakePlatform::releaseGuard()
{
    m_guardHeld = false;
}
