#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QWidget;

// Where the program's controls are on the screen, for a driver that works the real program with
// pointer and key events (the end-to-end tests): one JSON object per line for every shown control
// that has a name, with its screen rectangle, and one per row of the bookmark list, the path list
// and the pick-up popup, with the record number the row stands for.
namespace GeometryDump {
QByteArray describe(const QList<QWidget *> &windows);
}

// Writes GeometryDump::describe() of the shown windows into a file each time SIGUSR1 arrives. The
// file is replaced whole, so a reader that sees it sees a complete dump.
class GeometryDumper : public QObject
{
    Q_OBJECT
public:
    GeometryDumper(const QString &path, QObject *parent = nullptr);

    // The file named by YENDRA_GEOMETRY_FILE, or empty: the dump is off unless asked for. An
    // environment variable rather than an option, so an instance started by a restart keeps it.
    static QString requestedPath();

    void write();

private:
    QString m_path;
};
