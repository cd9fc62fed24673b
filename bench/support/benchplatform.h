#pragma once

#include "platform/platform.h"

// The platform for benchmarks of the real sidebar window: a 1920 x 1080 screen, a still pointer,
// and nothing that reaches outside the process.
class BenchPlatform : public Platform
{
public:
    explicit BenchPlatform(const QString &folder) : m_folder(folder) {}
    QString programFolder() const override { return m_folder; }
    QSize screenSize() const override { return {1920, 1080}; }
    QPoint pointerPosition() const override { return {960, 500}; }
    void movePointer(const QPoint &) override {}
    bool openAddress(const QString &) override { return true; }
    QString desktopFolder() const override { return m_folder; }
    QString favoritesFolder() const override { return m_folder; }
    bool startProgram(const QStringList &) override { return false; }
    void releaseIdleMemory() override {}
    InstanceGuard::Result acquireGuard(const QString &, QString *) override { return InstanceGuard::Result::Acquired; }
    void releaseGuard() override {}

private:
    QString m_folder;
};
