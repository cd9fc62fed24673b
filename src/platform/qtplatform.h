#pragma once

#include "platform/instanceguard.h"
#include "platform/platform.h"

#include <QUrl>

// The desktop implementation: portable Qt plus the few POSIX calls the guard and memory release need.
class QtPlatform : public Platform
{
public:
    QtPlatform();
    ~QtPlatform() override;

    QString programFolder() const override;
    QSize screenSize() const override;
    QPoint pointerPosition() const override;
    void movePointer(const QPoint &pos) override;
    bool openAddress(const QString &address) override;
    QString desktopFolder() const override;
    QString favoritesFolder() const override;
    QStringList favoritesPlaces() const override;
    bool startProgram(const QStringList &arguments) override;
    void releaseIdleMemory() override;
    InstanceGuard::Result acquireGuard(const QString &guardPath, QString *error) override;
    void releaseGuard() override;
    ScreenWindow windowAt(const QPoint &pos) const override;
    ProcessFiles processFiles(qint64 pid) const override;
    bool compositingManagerRunning() const override;
    bool pointerTrackedEverywhere() const override;
    ScreenPicture grabScreen() const override;
    PointerPicture pointerPicture() const override;

    // The URL openAddress() hands to the desktop: a local path (a dropped file or folder) as a file: URL
    // naming exactly that path, anything else read as a typed address.
    static QUrl urlOf(const QString &address);

private:
    InstanceGuard m_guard;
};
