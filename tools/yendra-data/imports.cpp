#include "commands.h"

#include "platform/instanceguard.h"
#include "store/datafolder.h"
#include "store/savefile.h"
#include "transfer/favoritesimport.h"
#include "transfer/previousimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// The value a JSON member stands for in an old record: strings are texts, except k and j, whose
// strings are base64 bytes; true and false are logicals; numbers are integers, or reals with a
// fraction. Other JSON types are refused. Any type may go to any field, so that wrongly typed old
// records can be made too.
bool oldValue(const QString &key, const QJsonValue &v, FieldValue *out, QString *error)
{
    if (v.isString() && (key == QLatin1String("k") || key == QLatin1String("j"))) {
        const auto decoded =
            QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            *error = QStringLiteral("\"%1\" is not base64").arg(key);
            return false;
        }
        *out = FieldValue::bytes(*decoded);
    } else if (v.isString()) {
        *out = FieldValue::text(v.toString().toUtf8());
    } else if (v.isBool()) {
        *out = FieldValue::logical(v.toBool());
    } else if (v.isDouble()) {
        const double d = v.toDouble();
        *out = d == std::trunc(d) && std::abs(d) < 9.0e15 ? FieldValue::integer(qint64(d)) : FieldValue::real(d);
    } else {
        *error = QStringLiteral("\"%1\" must be a string, true, false or a number").arg(key);
        return false;
    }
    return true;
}

bool parseOldLine(const QByteArray &line, QList<std::pair<QByteArray, FieldValue>> *values, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = parseError.error != QJsonParseError::NoError
                     ? QStringLiteral("%1 at byte %2").arg(parseError.errorString()).arg(parseError.offset + 1)
                     : QStringLiteral("a record must be a JSON object");
        return false;
    }
    const QJsonObject o = doc.object();
    QStringList known;
    for (const RecordDatabase::FieldDecl &decl : PreviousReleaseImport::oldFields())
        known.append(QString::fromLatin1(decl.name));
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key() == QLatin1String("rec"))
            continue;
        if (!known.contains(it.key())) {
            *error = QStringLiteral("\"%1\" is not a field of the old layout (%2)").arg(it.key(), known.join(u", "));
            return false;
        }
        FieldValue value;
        if (!oldValue(it.key(), it.value(), &value, error))
            return false;
        values->append({it.key().toLatin1(), value});
    }
    return true;
}

bool writeOldRecords(RecordDatabase &db, const QString &file, const QByteArray &content)
{
    RecordDatabase::Transaction transaction(db);
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        QList<std::pair<QByteArray, FieldValue>> values;
        QString error;
        if (!parseOldLine(lines[i], &values, &error)) {
            printError(QStringLiteral("%1, line %2: %3").arg(file).arg(i + 1).arg(error));
            return false;
        }
        const int n = db.addBlank();
        bool ok = n > 0;
        for (qsizetype v = 0; ok && v < values.size(); ++v)
            ok = db.write(n, values[v].first, values[v].second);
        if (!ok) {
            printError(db.errorString());
            return false;
        }
    }
    if (!transaction.commit()) {
        printError(db.errorString());
        return false;
    }
    return true;
}

} // namespace

int commandMakeOld(const QStringList &args)
{
    if (args.size() != 2) {
        printError(QStringLiteral("usage: yendra-data make-old DIR FILE"));
        return 2;
    }
    const QString path = PreviousReleaseImport::oldDatabasePath(args.first());
    QByteArray content;
    QString error;
    if (!readFile(args.at(1), qint64(4) << 30, &content, &error)) {
        printError(error);
        return 1;
    }
    if (!QDir().mkpath(args.first())) {
        printError(QStringLiteral("%1: cannot create the folder").arg(args.first()));
        return 1;
    }
    RecordDatabase db;
    if (!db.create(path, PreviousReleaseImport::oldFields())) {
        printError(db.errorString());
        return 1;
    }
    const bool written = writeOldRecords(db, args.at(1), content);
    if (!db.close() && written) {
        printError(db.errorString());
        QFile::remove(path);
        return 1;
    }
    // A half-made old collection would only mislead an import.
    if (!written)
        QFile::remove(path);
    return written ? 0 : 1;
}

int commandImportFavorites(const QStringList &args)
{
    if (args.size() != 2) {
        printError(QStringLiteral("usage: yendra-data import-favorites DIR FOLDER"));
        return 2;
    }
    const DataFolder folder(args.first());
    const QString &favorites = args.at(1);
    if (!QFileInfo(favorites).isDir()) {
        printError(QStringLiteral("%1: not a folder").arg(favorites));
        return 1;
    }
    InstanceGuard guard;
    if (!takeGuard(folder, &guard))
        return 1;
    RecordDatabase db;
    if (!openCollection(folder.dir(), std::nullopt, RecordDatabase::Access::ReadWrite, &db))
        return 1;
    // As in the sidebar, only a new collection is replaced: a collection in use is never lost to a
    // mistyped folder.
    if (db.count() != FixedRecords::Count) {
        printError(QStringLiteral("%1: the collection is not new (it holds %2 records); import into a folder "
                                  "made by init")
                       .arg(db.path())
                       .arg(db.count()));
        return 1;
    }
    QString error;
    if (!FavoritesImport::run(favorites, db, folder, {}, &error)) {
        printError(error);
        printError(QStringLiteral("%1: nothing was changed").arg(folder.dir()));
        return 1;
    }
    if (!db.close()) {
        printError(db.errorString());
        return 1;
    }
    return 0;
}
