// The record engine opening a damaged file: any bytes put where the collection database should be.
// Open must refuse or read; it must never crash, hang or take unbounded memory, and a collection it
// opens must load and answer every read.
#include "fuzzcheck.h"

#include "store/collectionloader.h"
#include "store/recorddatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString path;

void writeFile(const QString &name, const unsigned char *data, size_t size)
{
    QFile file(name);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    writeFile(path, data, size);
    int count = 0;
    bool isProtected = false;
    QString error;
    const bool inspected = RecordDatabase::inspect(path, &count, &isProtected, &error);
    FUZZ_CHECK(inspected || !error.isEmpty());
    RecordDatabase::isProtected(path);
    for (const QByteArray &password : {QByteArray(), QByteArray("x")}) {
        RecordDatabase db;
        if (!db.open(path, password, RecordDatabase::Access::ReadOnly)) {
            FUZZ_CHECK(!db.errorString().isEmpty());
            continue;
        }
        EntryTable table;
        CollectionLoader loader;
        if (loader.load(db, &table))
            FUZZ_CHECK(table.count() == db.count());
        for (const RecordDatabase::FieldDecl &field : db.fields())
            db.read(1, field.name);
        db.findFirst(1, [](const QList<FieldValue> &) { return false; });
        db.close();
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    // Each input is written as a file; in memory when the system offers it, for speed.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/yendra-fuzz-XXXXXX")
                                                                       : QString());
    path = dir.filePath(QStringLiteral("collection.ud"));
    return 0;
}
