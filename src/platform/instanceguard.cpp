#include "platform/instanceguard.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceGuard::~InstanceGuard()
{
    release();
}

InstanceGuard::Result InstanceGuard::acquire(const QString &guardPath)
{
    release();
    m_error.clear();
    const QFileInfo info(guardPath);
    if (!info.exists()) {
        m_error = QStringLiteral("%1: the guard file is missing").arg(guardPath);
        return Result::Failed;
    }
    if (!info.isFile()) {
        m_error = QStringLiteral("%1: the guard file is not a file").arg(guardPath);
        return Result::Failed;
    }
    // O_CLOEXEC: a restarted instance must never inherit the lock of the one that started it.
    const QByteArray path = QFile::encodeName(guardPath);
    int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC); // flock needs no write access
    if (fd < 0) {
        m_error = QStringLiteral("%1: cannot open the guard file (%2)")
                      .arg(guardPath, QString::fromLocal8Bit(std::strerror(errno)));
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return Result::HeldElsewhere;
        m_error = QStringLiteral("%1: cannot lock the guard file (%2)")
                      .arg(guardPath, QString::fromLocal8Bit(std::strerror(err)));
        return Result::Failed;
    }
    // The guard file carries no data; it is emptied when taken. An unwritable but lockable guard
    // still guards, and nothing depends on its size.
    if (::ftruncate(fd, 0) != 0) {
    }
    m_fd = fd;
    return Result::Acquired;
}

void InstanceGuard::release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}
