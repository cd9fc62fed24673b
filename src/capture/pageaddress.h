#pragma once

#include "capture/browserwindow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

// Where a browser's page address is found, given the browser process's command line and open files.
// Other programs' files are only ever read: a Firefox history is copied before it is opened, a
// Chromium history is opened read-only as an unchanging file.
namespace pageaddress {

// The port of "--remote-debugging-port=N" on a Chromium-family command line; 0 when absent or invalid.
int debuggingPort(const QStringList &arguments);
// The debugging port's list of open targets, on this machine only.
QUrl targetListAddress(int port);
// The address of the first target of type "page" whose title is exactly title, plain or escaped for
// HTML as Chromium lists it; empty when none is.
QString addressFromTargetList(const QByteArray &json, const QString &title);

struct HistoryFile
{
    browserwindow::Family family = browserwindow::Family::None;
    QString path;
};
// The browser's own history among its open files: Firefox's places.sqlite, Chromium's History.
HistoryFile historyFileOf(const QStringList &openFiles);

// The address of the page titled title in a history, the most recently visited first; empty when
// no page has that title. *error is set when the history cannot be read.
QString addressFromHistory(const HistoryFile &history, const QString &title, QString *error);
QString addressFromFirefoxHistory(const QString &placesPath, const QString &title, QString *error);
QString addressFromChromiumHistory(const QString &historyPath, const QString &title, QString *error);

} // namespace pageaddress
