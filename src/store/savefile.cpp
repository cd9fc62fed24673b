#include "store/savefile.h"

#include <QFile>
#include <QSaveFile>

namespace {

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

QString describe(const QString &path, const QString &what, const QString &reason)
{
    return QStringLiteral("%1 \"%2\": %3").arg(what, path, reason);
}

} // namespace

bool writeAll(QIODevice *device, const QByteArray &data, QString *error)
{
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = device->write(data.constData() + done, data.size() - done);
        if (n <= 0) {
            setError(error, device->errorString().isEmpty() ? QStringLiteral("write failed") : device->errorString());
            return false;
        }
        done += n;
    }
    return true;
}

bool saveToFile(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile file(path);
    // Never fall back to writing the target in place: a failure half-way would truncate it.
    file.setDirectWriteFallback(false);
    // Unbuffered, and flushed explicitly below: Qt 6.4's commit() ignores a failed flush of its write
    // buffer (disk full, file-size limit) and renames the truncated file over the target.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        setError(error, describe(path, QStringLiteral("Cannot create"), file.errorString()));
        return false;
    }
    QString reason;
    if (!writeAll(&file, data, &reason) || !file.flush()) {
        if (reason.isEmpty())
            reason = file.errorString();
        file.cancelWriting();
        setError(error, describe(path, QStringLiteral("Cannot write"), reason));
        return false;
    }
    if (file.size() != data.size()) {
        file.cancelWriting();
        setError(error, describe(path, QStringLiteral("Cannot write"),
                                 QStringLiteral("%1 of %2 bytes written").arg(file.size()).arg(data.size())));
        return false;
    }
    if (!file.commit()) {
        setError(error, describe(path, QStringLiteral("Cannot save"), file.errorString()));
        return false;
    }
    return true;
}

bool readFile(const QString &path, qint64 maxSize, QByteArray *data, QString *error)
{
    data->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, describe(path, QStringLiteral("Cannot open"), file.errorString()));
        return false;
    }
    const QString tooLarge = QStringLiteral("file is larger than %1 bytes").arg(maxSize);
    if (file.size() > maxSize) {
        setError(error, describe(path, QStringLiteral("Cannot read"), tooLarge));
        return false;
    }
    // Read in chunks rather than trusting size(): the file may grow meanwhile or be a device.
    QByteArray bytes;
    bytes.reserve(file.size());
    char chunk[65536];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) {
            setError(error, describe(path, QStringLiteral("Cannot read"), file.errorString()));
            return false;
        }
        if (n == 0)
            break;
        if (bytes.size() + n > maxSize) {
            setError(error, describe(path, QStringLiteral("Cannot read"), tooLarge));
            return false;
        }
        bytes.append(chunk, n);
    }
    *data = std::move(bytes);
    return true;
}
