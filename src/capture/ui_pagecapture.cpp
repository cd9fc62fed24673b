#include "capture/ui_pagecapture.h"

#include "capture/droppedfile.h"
#include "capture/droppedlink.h"
#include "edit/ui_bookmarkeditor.h"
#include "edit/ui_editorpanels.h"
#include "store/iconlist.h"
#include "store/savefile.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QWidget>

namespace {

// Site icons are small; a dropped picture file is read up to the download's own cap.
constexpr qint64 MaxPictureFile = qint64(1024) * 1024;

} // namespace

PageCapture::PageCapture(QWidget *window, Platform &platform, EditorPanels &editors, QAbstractButton *addButton)
    : QObject(window), m_window(window), m_editors(editors), m_editor(editors.bookmarkEditor()),
      m_iconFrame(m_editor->findChild<QWidget *>(QStringLiteral("图片框11"))), m_download(m_fetcher),
      m_probe(platform, m_fetcher)
{
    connect(addButton, &QAbstractButton::clicked, this, &PageCapture::takePage);
    connect(&m_probe, &PageProbe::finished, this, &PageCapture::pageFound);

    connect(m_editor, &BookmarkEditor::iconFetchRequested, this, [this] { m_download.start(m_editor->address()); });
    // Every closing button, and the capture tool before it starts, stop a running download.
    connect(m_editor, &BookmarkEditor::iconFetchCancelRequested, &m_download, &SiteIconDownload::cancel);
    connect(m_editor, &BookmarkEditor::captureRequested, &m_download, &SiteIconDownload::cancel);
    connect(&m_download, &SiteIconDownload::noticeChanged, m_editor, &BookmarkEditor::setNotice);
    connect(&m_download, &SiteIconDownload::previewReset, m_editor, &BookmarkEditor::showPlainFrame);
    connect(&m_download, &SiteIconDownload::pictureReady, m_editor, &BookmarkEditor::setIconPicture);

    m_window->setAcceptDrops(true);
    m_window->installEventFilter(this);
    if (m_iconFrame) {
        m_iconFrame->setAcceptDrops(true);
        m_iconFrame->setFocusPolicy(Qt::ClickFocus);
        m_iconFrame->installEventFilter(this);
    }
}

void PageCapture::takePage()
{
    m_download.cancel();
    m_probe.start();
}

void PageCapture::pageFound(const BrowserPage &page)
{
    if (!page.found)
        return m_editors.openBookmarkEditorForNew(QString(), QString(), QString());
    openWithDownload(page.title, page.address);
}

// The editor is set up completely first, so that opening it cannot clear the downloaded icon.
void PageCapture::openWithDownload(const QString &title, const QString &address)
{
    m_download.cancel();
    m_editors.openBookmarkEditorForNew(title, address, QString());
    m_download.start(m_editor->address());
}

bool PageCapture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_iconFrame)
        return dropOnIcon(event);
    if (watched == m_window)
        return dropOnWindow(event);
    return false;
}

// Links dragged from a browser; everything else is left to other handlers. A drop that carries a local
// file is a file drop, even when it carries a web link too (a file manager's or a browser's download).
bool PageCapture::dropOnWindow(QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto *drop = static_cast<QDropEvent *>(event);
    if (!DroppedFile::localPaths(*drop->mimeData()).isEmpty())
        return false;
    const DroppedLink link = droppedLink(*drop->mimeData());
    if (link.isNull())
        return false;
    drop->acceptProposedAction();
    if (type == QEvent::Drop)
        openWithDownload(link.title, link.address);
    return true;
}

bool PageCapture::dropOnIcon(QEvent *event)
{
    const auto type = event->type();
    QByteArray picture;
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        picture = pictureOf(drop->mimeData());
        if (picture.isEmpty() || !m_iconFrame->isEnabled())
            return false;
        drop->acceptProposedAction();
        if (type != QEvent::Drop)
            return true;
    } else if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
        picture = pictureOf(QGuiApplication::clipboard()->mimeData());
        if (picture.isEmpty())
            return false;
    } else {
        return false;
    }
    // The user's own picture wins over a download still running.
    m_download.cancel();
    m_editor->setNotice(QString());
    m_editor->showPlainFrame();
    m_editor->setIconPicture(picture);
    return true;
}

QByteArray PageCapture::pictureOf(const QMimeData *data)
{
    if (!data)
        return {};
    for (const QUrl &url : data->urls()) {
        QByteArray bytes;
        if (url.isLocalFile() && readFile(url.toLocalFile(), MaxPictureFile, &bytes, nullptr) &&
            !IconList::decodePicture(bytes).isNull())
            return bytes;
    }
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.isNull() && image.save(&buffer, "PNG"))
            return png;
    }
    return {};
}
