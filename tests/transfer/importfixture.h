#pragma once

#include "store/collectionloader.h"
#include "store/datafolder.h"
#include "store/iconlists.h"
#include "store/initialdata.h"
#include "store/recorddatabase.h"
#include "store/savefile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>

// A new data folder (records 1 and 2, the two standard pictures) in a temporary directory, beside room
// for the trees and old collections an import reads.
class ImportFixture
{
public:
    ImportFixture()
    {
        QString error;
        m_valid = m_dir.isValid() && createInitialDataFolder(m_dir.filePath(QStringLiteral("data")), &error);
        m_error = error;
    }

    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }
    DataFolder folder() const { return DataFolder(m_dir.filePath(QStringLiteral("data"))); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Every file of the data folder by name, as bytes.
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> out;
        const QDir dir(folder().dir());
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                out.insert(name, f.readAll());
        }
        return out;
    }

    // The collection as a restarted program would read it.
    bool load(EntryTable *table, QString *error) const
    {
        RecordDatabase db;
        if (!db.open(folder().collectionPath(), {}, RecordDatabase::Access::ReadOnly)) {
            *error = db.errorString();
            return false;
        }
        CollectionLoader loader;
        if (!loader.load(db, table)) {
            *error = loader.errorString();
            return false;
        }
        return true;
    }

    // The number of pictures in each icon-list file, or -1 when it does not read.
    int iconCount(const QString &path) const
    {
        IconListSnapshot snapshot;
        return readList(path, &snapshot) ? int(snapshot.pngs.size()) : -1;
    }

    // The pictures of an icon-list file in order, as 32-bit ARGB images; empty when it does not read.
    static QList<QImage> pictures(const QString &path)
    {
        IconListSnapshot snapshot;
        QList<QImage> out;
        if (readList(path, &snapshot)) {
            for (const QByteArray &png : std::as_const(snapshot.pngs))
                out.append(QImage::fromData(png).convertToFormat(QImage::Format_ARGB32));
        }
        return out;
    }

private:
    static bool readList(const QString &path, IconListSnapshot *snapshot)
    {
        QByteArray bytes;
        return readFile(path, IconLists::MaxFileSize, &bytes, nullptr) && IconList::parse(bytes, snapshot);
    }

    QTemporaryDir m_dir;
    bool m_valid = false;
    QString m_error;
};
