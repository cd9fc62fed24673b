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

#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <unistd.h>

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

bool QtPlatform::acquireGuard(const QString &guardPath)
{
    releaseGuard();
    // O_CLOEXEC: a restarted instance must never inherit the lock of the one that started it.
    const QByteArray path = QFile::encodeName(guardPath);
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // The guard file carries no data; it is emptied when taken.
    if (::ftruncate(fd, 0) != 0) {
        // An unwritable but lockable guard still guards; nothing depends on its size.
    }
    m_guardFd = fd;
    return true;
}

void QtPlatform::releaseGuard()
{
    if (m_guardFd >= 0) {
        ::flock(m_guardFd, LOCK_UN);
        ::close(m_guardFd);
        m_guardFd = -1;
    }
}
