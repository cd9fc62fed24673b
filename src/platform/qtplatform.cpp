#include "platform/qtplatform.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include <malloc.h>

QtPlatform::QtPlatform() = default;

QtPlatform::~QtPlatform()
{
    releaseGuard();
}

QString QtPlatform::programFolder() const
{
    return QCoreApplication::applicationDirPath();
}

QSize QtPlatform::screenSize() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

QPoint QtPlatform::pointerPosition() const
{
    return QCursor::pos();
}

void QtPlatform::movePointer(const QPoint &pos)
{
    QCursor::setPos(pos);
}

bool QtPlatform::openAddress(const QString &address)
{
    // QUrl keeps the address as data: it reaches the desktop's handler as one argument, never a shell line.
    const QUrl url = QUrl::fromUserInput(address);
    return url.isValid() && QDesktopServices::openUrl(url);
}

QString QtPlatform::desktopFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString QtPlatform::favoritesFolder() const
{
    return QDir::home().filePath(QStringLiteral("Favorites"));
}

bool QtPlatform::startProgram(const QStringList &arguments)
{
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments);
}

void QtPlatform::releaseIdleMemory()
{
    malloc_trim(0);
}

InstanceGuard::Result QtPlatform::acquireGuard(const QString &guardPath, QString *error)
{
    const InstanceGuard::Result result = m_guard.acquire(guardPath);
    if (error)
        *error = m_guard.errorString();
    return result;
}

void QtPlatform::releaseGuard()
{
    m_guard.release();
}
