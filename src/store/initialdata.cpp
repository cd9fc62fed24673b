#include "store/initialdata.h"

#include "store/artwork.h"
#include "store/datafolder.h"
#include "store/entryrecord.h"
#include "store/iconlists.h"
#include "store/savefile.h"

#include <QDir>
#include <QFileInfo>

QList<RecordDatabase::FieldDecl> collectionFields()
{
    QList<RecordDatabase::FieldDecl> fields;
    for (const char *name : Fields::textFields)
        fields.append({name, FieldValue::Type::Text});
    for (const char *name : Fields::integerFields)
        fields.append({name, FieldValue::Type::Integer});
    for (const char *name : Fields::logicalFields)
        fields.append({name, FieldValue::Type::Logical});
    return fields;
}

bool writeFixedRecords(RecordDatabase &db, QString *error)
{
    const auto text = [](const char *utf8) { return FieldValue::text(QByteArray(utf8)); };
    const bool ok = db.addBlank() == 1 && db.write(1, "a", text("我的收藏")) && db.write(1, "e", text("1@")) &&
                    db.write(1, "f", text("0")) && db.write(1, "j", FieldValue::integer(0)) &&
                    db.write(1, "h", FieldValue::integer(0)) && db.addBlank() == 2 &&
                    db.write(2, "b", text("u")) && db.write(2, "j", FieldValue::integer(0)) &&
                    db.write(2, "d", text("0*"));
    if (!ok && error)
        *error = db.errorString();
    return ok;
}

static bool writeCollection(const DataFolder &folder, QString *error)
{
    RecordDatabase db;
    if (!db.create(folder.collectionPath(), collectionFields())) {
        *error = db.errorString();
        return false;
    }
    RecordDatabase::Transaction transaction(db);
    if (!writeFixedRecords(db, error))
        return false;
    if (!transaction.commit()) {
        *error = db.errorString();
        return false;
    }
    db.close();
    return true;
}

static bool writeIconLists(const DataFolder &folder, QString *error)
{
    IconLists lists;
    lists.freshPair();
    return saveToFile(folder.largeListPath(), lists.largeList().writeWithHeader(), error) &&
           saveToFile(folder.smallListPath(), lists.smallList().writeWithHeader(), error);
}

bool createInitialDataFolder(const QString &dir, QString *error)
{
    QString scratch;
    if (!error)
        error = &scratch;
    const DataFolder folder(dir);
    if (QFileInfo::exists(folder.collectionPath())) {
        *error = QStringLiteral("%1: a collection is already there; nothing was changed").arg(folder.collectionPath());
        return false;
    }
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("%1: cannot create the folder").arg(dir);
        return false;
    }
    if (!writeCollection(folder, error)) {
        QFile::remove(folder.collectionPath());
        return false;
    }
    return saveToFile(folder.companionPath(), QByteArray(), error) && writeIconLists(folder, error) &&
           saveToFile(folder.pathListBackgroundPath(), artwork::png(artwork::pathListBackground()), error) &&
           saveToFile(folder.largeBackgroundPath(), artwork::png(artwork::largeListBackground()), error) &&
           saveToFile(folder.smallBackgroundPath(), artwork::png(artwork::smallListBackground()), error) &&
           saveToFile(folder.guardPath(), QByteArray(), error);
}
