#pragma once

#include "capture/httpfetcher.h"
#include "capture/pageprobe.h"
#include "capture/siteicondownload.h"

#include <QObject>

class BookmarkEditor;
class EditorPanels;
class Platform;
class QAbstractButton;
class QMimeData;
class QWidget;

// The ways a new bookmark comes in from the web, wired onto the sidebar: the add button 图形按钮5
// (the page shown in a browser window, else an empty editor), links dropped on the window, and the
// site-icon download into the bookmark editor's icon boxes. The editor's icon stays the user's to
// change: a picture file dropped on the icon frame, or pasted while the frame has focus, replaces it.
class PageCapture : public QObject
{
    Q_OBJECT
public:
    PageCapture(QWidget *window, Platform &platform, EditorPanels &editors, QAbstractButton *addButton);

    HttpFetcher &fetcher() { return m_fetcher; }
    PageProbe &probe() { return m_probe; }
    SiteIconDownload &download() { return m_download; }

    // The add button's click: probe the screen, then open the editor with what was found.
    void takePage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pageFound(const BrowserPage &page);
    void openWithDownload(const QString &title, const QString &address);
    bool dropOnWindow(QEvent *event);
    bool dropOnIcon(QEvent *event);
    // The picture a drop or the clipboard carries: a local picture file's bytes or image data.
    static QByteArray pictureOf(const QMimeData *data);

    QWidget *m_window;
    EditorPanels &m_editors;
    BookmarkEditor *m_editor;
    QWidget *m_iconFrame;
    HttpFetcher m_fetcher;
    SiteIconDownload m_download;
    PageProbe m_probe;
};
