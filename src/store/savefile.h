#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Replaces the whole file at path with data through QSaveFile: the old file stays intact unless
// the new content was written completely and committed. On failure returns false and sets *error
// (if given) to a message naming the path and the reason.
bool saveToFile(const QString &path, const QByteArray &data, QString *error);

// Writes all of data to an open device, checking the byte count. Used by saveToFile; separate so
// that write failures can be exercised with a failing device.
bool writeAll(QIODevice *device, const QByteArray &data, QString *error);

// Reads the whole file at path into *data. Fails (false, *error set, *data cleared) if the file cannot
// be opened or read, or if it is larger than maxSize bytes.
bool readFile(const QString &path, qint64 maxSize, QByteArray *data, QString *error);
