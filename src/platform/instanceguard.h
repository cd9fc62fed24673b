#pragma once

#include <QString>

// The single-instance guard of a data folder: an exclusive, non-blocking lock on its existing guard
// file. The sidebar holds it while it runs; every command that changes the data folder takes it too,
// so nothing rewrites a collection under a running program.
class InstanceGuard
{
public:
    enum class Result
    {
        Acquired,
        HeldElsewhere, // another process holds the lock
        Failed         // the guard file is missing, not a file, or cannot be opened; errorString() says why
    };

    InstanceGuard() = default;
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    // Releases a guard held before, then tries to take the one at guardPath.
    Result acquire(const QString &guardPath);
    void release();
    bool isHeld() const { return m_fd >= 0; }
    QString errorString() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};
