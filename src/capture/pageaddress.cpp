#include "capture/pageaddress.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>

namespace pageaddress {

namespace {

const QString PortOption = QStringLiteral("--remote-debugging-port=");

struct CloseDatabase
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement
{
    void operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// The first column of the first row of a query with the title bound to ?1.
QString firstAddress(const QByteArray &uri, int flags, const char *sql, const QString &title, QString *error)
{
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(uri.constData(), &raw, flags | SQLITE_OPEN_URI, nullptr);
    Database db(raw);
    if (opened != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2")
                         .arg(QString::fromUtf8(uri), QString::fromUtf8(sqlite3_errstr(opened)));
        return {};
    }
    sqlite3_stmt *rawSt = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql, -1, &rawSt, nullptr) != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2")
                         .arg(QString::fromUtf8(uri), QString::fromUtf8(sqlite3_errmsg(db.get())));
        return {};
    }
    Statement st(rawSt);
    const QByteArray text = title.toUtf8();
    sqlite3_bind_text(st.get(), 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    const int step = sqlite3_step(st.get());
    if (step == SQLITE_ROW)
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0)));
    if (step != SQLITE_DONE && error)
        *error = QStringLiteral("cannot read %1: %2")
                     .arg(QString::fromUtf8(uri), QString::fromUtf8(sqlite3_errmsg(db.get())));
    return {};
}

QByteArray fileUri(const QString &path, const char *query)
{
    return QUrl::fromLocalFile(path).toEncoded() + query;
}

} // namespace

int debuggingPort(const QStringList &arguments)
{
    for (const QString &a : arguments) {
        if (!a.startsWith(PortOption))
            continue;
        bool ok = false;
        const int port = a.mid(PortOption.size()).toInt(&ok);
        return ok && port > 0 && port < 65536 ? port : 0;
    }
    return 0;
}

QUrl targetListAddress(int port)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    url.setPath(QStringLiteral("/json/list"));
    return url;
}

QString addressFromTargetList(const QByteArray &json, const QString &title)
{
    // Chromium lists titles escaped for HTML ("A &amp; B" for the window's "A & B"), as its own
    // escaping does: & < > " and ' only. The plain title is matched too, for browsers that do not.
    QString escaped = title.toHtmlEscaped();
    escaped.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    const QJsonArray targets = QJsonDocument::fromJson(json).array();
    for (const QJsonValue v : targets) {
        const QJsonObject t = v.toObject();
        const QString listed = t.value(QLatin1String("title")).toString();
        if (t.value(QLatin1String("type")).toString() == QLatin1String("page") &&
            (listed == escaped || listed == title))
            return t.value(QLatin1String("url")).toString();
    }
    return {};
}

HistoryFile historyFileOf(const QStringList &openFiles)
{
    for (const QString &f : openFiles) {
        const QString name = QFileInfo(f).fileName();
        if (name == QLatin1String("places.sqlite"))
            return {browserwindow::Family::Firefox, f};
        if (name == QLatin1String("History"))
            return {browserwindow::Family::Chromium, f};
    }
    return {};
}

QString addressFromHistory(const HistoryFile &history, const QString &title, QString *error)
{
    switch (history.family) {
    case browserwindow::Family::Firefox:
        return addressFromFirefoxHistory(history.path, title, error);
    case browserwindow::Family::Chromium:
        return addressFromChromiumHistory(history.path, title, error);
    case browserwindow::Family::None:
        break;
    }
    return {};
}

QString addressFromFirefoxHistory(const QString &placesPath, const QString &title, QString *error)
{
    // Firefox keeps its history locked and the newest pages in the -wal beside it: read a copy of both.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        if (error)
            *error = QStringLiteral("cannot make a temporary folder: %1").arg(dir.errorString());
        return {};
    }
    const QString copy = dir.filePath(QStringLiteral("places.sqlite"));
    if (!QFile::copy(placesPath, copy)) {
        if (error)
            *error = QStringLiteral("cannot copy %1").arg(placesPath);
        return {};
    }
    QFile::copy(placesPath + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
    static const char *sql = "SELECT p.url FROM moz_places p WHERE p.title = ?1 "
                             "ORDER BY (SELECT MAX(v.visit_date) FROM moz_historyvisits v WHERE v.place_id = p.id) "
                             "DESC LIMIT 1";
    // The copy is ours, so it opens writable: SQLite then rebuilds the -wal's index beside it.
    return firstAddress(fileUri(copy, ""), SQLITE_OPEN_READWRITE, sql, title, error);
}

QString addressFromChromiumHistory(const QString &historyPath, const QString &title, QString *error)
{
    // immutable=1: no locks taken, no journal touched, nothing written beside the browser's file.
    static const char *sql = "SELECT url FROM urls WHERE title = ?1 ORDER BY last_visit_time DESC LIMIT 1";
    return firstAddress(fileUri(historyPath, "?immutable=1"), SQLITE_OPEN_READONLY, sql, title, error);
}

} // namespace pageaddress
