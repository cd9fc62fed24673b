#include "edit/ui_bookmarkeditor.h"
#include "store/entryrecord.h"

#include "artwork/artwork.h"
#include "edit/editorhost.h"
#include "store/collection.h"
#include "widgets/sessionstate.h"
#include "widgets/ui_controls.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

namespace {

const QString AddQuestion = QStringLiteral("添加新的收藏?");
const QString DeleteQuestion = QStringLiteral("是否删除收藏?");
// Any text but the delete question keeps Yes adding, so a failed addition can be tried again.
const QString SaveFailed = QStringLiteral("保存失败,请再试一次");

constexpr int LargeSide = IconLists::LargeSize;
constexpr int SmallSide = IconLists::SmallSize;

QImage overWhite(const QImage &picture, int side)
{
    QImage out(side, side, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(QRect(0, 0, side, side), picture);
    return out;
}

// A widget drawn into a fresh image of its size, children included. The widget need not be on
// screen: what a window lying over the sidebar shows never gets into the picture.
QImage renderWidget(QWidget *w, int side)
{
    QImage out(side, side, QImage::Format_RGB32);
    out.fill(Qt::white);
    w->render(&out, QPoint(), QRegion(0, 0, side, side));
    return out;
}

} // namespace

BookmarkEditor::BookmarkEditor(QWidget *window, SessionState &state) : QWidget(window), m_state(state)
{
    setObjectName(QStringLiteral("收藏图片框"));
    setAutoFillBackground(true);
    setGeometry(0, Controls::ParkedTop, Width, 0);
    setVisible(false);

    m_inner = new QWidget(this);
    m_inner->setObjectName(QStringLiteral("yy图片框1"));
    m_inner->setGeometry(0, 27, Width, 356);
    buildPreview(m_inner);
    buildFields(m_inner);
    buildButtons(m_inner);

    m_slide.setInterval(SlideStepMs);
    connect(&m_slide, &QTimer::timeout, this, &BookmarkEditor::slideStep);
}

void BookmarkEditor::buildPreview(QWidget *inner)
{
    m_frame = new ClickLabel(inner, "图片框11", QString(), QRect(107, 16, LargeSide, LargeSide));
    m_iconBox = new ClickLabel(m_frame, "ico图片框", QString(), QRect(5, 5, 34, 34));
    m_iconBox->setAlignment(Qt::AlignCenter);
    m_smallFrame = Controls::label(inner, "小图片框", QString(), QRect(58, 27, SmallSide, SmallSide));
    m_smallFrame->setPixmap(QPixmap::fromImage(artwork::plainFrame(SmallSide)));
    m_smallFrame->hide();
    m_smallIconBox = Controls::label(m_smallFrame, "ico图片框小", QString(), QRect(1, 1, 24, 24));
    m_smallIconBox->setAlignment(Qt::AlignCenter);
    for (ClickLabel *l : {m_frame, m_iconBox}) {
        connect(l, &ClickLabel::released, this, [this](Qt::MouseButton button) {
            if (button == Qt::LeftButton)
                Q_EMIT iconFetchRequested();
        });
    }
    m_captureLabel = new ClickLabel(inner, "截图标签", QStringLiteral("截图"), QRect(117, 70, 25, 12));
    connect(m_captureLabel, &ClickLabel::released, this, [this](Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            Q_EMIT captureRequested();
    });
    QFont small = m_captureLabel->font();
    small.setPixelSize(11);
    m_captureLabel->setFont(small);
    showPlainFrame();
}

void BookmarkEditor::buildFields(QWidget *inner)
{
    m_notice = Controls::transparentLabel(inner, "yy透明标签1", QRect(21, 94, 219, 12));
    QFont small = m_notice->font();
    small.setPixelSize(11);
    m_notice->setFont(small);

    m_title = new QLineEdit(inner);
    m_title->setObjectName(QStringLiteral("yy标题编辑框"));
    m_title->setGeometry(21, 136, 218, 19);
    m_address = new QLineEdit(inner);
    m_address->setObjectName(QStringLiteral("yy地址编辑框"));
    m_address->setGeometry(21, 180, 218, 19);
    m_remark = new QPlainTextEdit(inner);
    m_remark->setObjectName(QStringLiteral("yy备注编辑框"));
    m_remark->setGeometry(21, 224, 218, 74);

    m_titleCaption = new ClickLabel(inner, "标签34", QStringLiteral("标题"), QRect(19, 116, 50, 16));
    attachClipboard(m_titleCaption, m_title, QStringLiteral("标题"));
    attachClipboard(new ClickLabel(inner, "标签36", QStringLiteral("地址"), QRect(19, 160, 50, 16)), m_address,
                    QStringLiteral("地址"));
    attachClipboard(new ClickLabel(inner, "标签35", QStringLiteral("备注"), QRect(19, 204, 50, 16)), m_remark,
                    QStringLiteral("备注"));
}

void BookmarkEditor::buildButtons(QWidget *inner)
{
    m_yes = new PictureButton(inner, "yy图形按钮y", QStringLiteral("是"), QRect(106, 309, 60, 20));
    m_no = new PictureButton(inner, "yy图形按钮n", QStringLiteral("否"), QRect(174, 309, 60, 20));
    m_ok = new PictureButton(inner, "yy图形按钮k", QStringLiteral("确定"), QRect(111, 309, 60, 20));
    m_delete = new PictureButton(inner, "yy图形按钮d", QStringLiteral("删除"), QRect(21, 309, 60, 20));
    m_cancel = new PictureButton(inner, "yy图形按钮c", QStringLiteral("取消"), QRect(176, 309, 60, 20));
    connect(m_yes, &PictureButton::clicked, this, &BookmarkEditor::Yes);
    connect(m_no, &PictureButton::clicked, this, &BookmarkEditor::No);
    connect(m_ok, &PictureButton::clicked, this, &BookmarkEditor::Ok);
    connect(m_delete, &PictureButton::clicked, this, &BookmarkEditor::Delete);
    connect(m_cancel, &PictureButton::clicked, this, &BookmarkEditor::Cancel);
}

// Left button: the box's text to the clipboard; right button: the clipboard's text replaces the box's.
void BookmarkEditor::attachClipboard(ClickLabel *caption, QWidget *box, const QString &what)
{
    connect(caption, &ClickLabel::released, this, [this, box, what](Qt::MouseButton button) {
        auto *line = qobject_cast<QLineEdit *>(box);
        auto *text = qobject_cast<QPlainTextEdit *>(box);
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (button == Qt::LeftButton) {
            clipboard->setText(line ? line->text() : text->toPlainText());
            setNotice(QStringLiteral("复制") + what + QStringLiteral("成功"));
        } else if (button == Qt::RightButton) {
            if (line)
                line->setText(clipboard->text());
            else
                text->setPlainText(clipboard->text());
            setNotice(QStringLiteral("粘贴") + what + QStringLiteral("成功"));
        }
    });
}

void BookmarkEditor::showButtons(bool question)
{
    m_yes->setVisible(question);
    m_no->setVisible(question);
    m_ok->setVisible(!question);
    m_delete->setVisible(!question);
    m_cancel->setVisible(!question);
}

void BookmarkEditor::setFieldsEnabled(bool enabled)
{
    for (QWidget *w : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_address),
                       static_cast<QWidget *>(m_remark), static_cast<QWidget *>(m_iconBox),
                       static_cast<QWidget *>(m_captureLabel), static_cast<QWidget *>(m_titleCaption)})
        w->setEnabled(enabled);
}

void BookmarkEditor::openForNew(const QString &title, const QString &address, const QString &remark)
{
    m_slide.stop();
    m_record = 0;
    m_title->setText(title);
    m_address->setText(address);
    m_remark->setPlainText(remark);
    setNotice(AddQuestion);
    showButtons(true);
    setFieldsEnabled(true);
    showPlainFrame();
    placeAndShow();
}

void BookmarkEditor::openForRecord(int n)
{
    if (!m_collection || n <= 2 || !m_collection->table().contains(n))
        return;
    const EntryRecord &r = m_collection->record(n);
    if (r.isFree || r.isCategory())
        return;
    m_slide.stop();
    m_record = n;
    setNotice(QString());
    showButtons(false);
    // Also after a delete question that ended in an addition, which leaves the fields disabled.
    setFieldsEnabled(true);
    m_title->setText(QString::fromUtf8(r.title));
    m_address->setText(QString::fromUtf8(r.addressOrChildren));
    m_remark->setPlainText(QString::fromUtf8(r.remark));
    // An icon left from an earlier addition must not count as a new picture for this bookmark.
    clearIcon();
    m_iconBox->hide();
    m_frame->setPixmap(QPixmap::fromImage(storedPicture(r.imageIndex)));
    m_frame->show();
    placeAndShow();
    m_stepsLeft = SlideSteps;
    m_slide.start();
}

// The picture of slot j over white, from the list itself: the copy of the file's bytes lags behind
// while a save is still being written, and would show the picture from before the last change.
QImage BookmarkEditor::storedPicture(int j) const
{
    QImage picture = m_collection->icons().largeList().image(j);
    if (picture.isNull())
        picture = QImage::fromData(IconLists::extractPicture(m_collection->icons().largeListCache(), j));
    return picture.isNull() ? artwork::plainFrame(LargeSide) : overWhite(picture, LargeSide);
}

void BookmarkEditor::placeAndShow()
{
    const PanelPlacement place = m_host ? PanelPlacement::of(m_host->panelFrame()) : PanelPlacement();
    setGeometry(0, place.top, Width, place.height);
    m_inner->move(0, place.innerTop);
    show();
    raise();
    m_title->setFocus();
}

void BookmarkEditor::slideStep()
{
    m_inner->move(0, m_inner->y() + 1);
    if (--m_stepsLeft <= 0)
        m_slide.stop();
}

void BookmarkEditor::closeEditor()
{
    m_slide.stop();
    hide();
    if (m_partner)
        m_partner->hide();
}

void BookmarkEditor::showPlainFrame()
{
    m_frame->setPixmap(QPixmap::fromImage(artwork::plainFrame(LargeSide)));
    m_frame->show();
    clearIcon();
    m_iconBox->raise();
    m_iconBox->show();
}

void BookmarkEditor::setBoxPicture(QLabel *box, const QImage &picture)
{
    if (picture.isNull()) {
        box->clear();
        return;
    }
    box->setPixmap(QPixmap::fromImage(picture.scaled(box->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void BookmarkEditor::setIconPicture(const QByteArray &bytes)
{
    m_icon = IconList::decodePicture(bytes);
    setBoxPicture(m_iconBox, m_icon);
    setBoxPicture(m_smallIconBox, m_icon);
    // A picture in the box is always on view, so the capture holds what the test counts.
    m_iconBox->raise();
    m_iconBox->show();
}

void BookmarkEditor::clearIcon()
{
    m_icon = QImage();
    m_iconBox->clear();
    m_smallIconBox->clear();
}

IconCapture BookmarkEditor::capture()
{
    if (!frameShowsOwnIcon())
        return {};
    const QImage large = renderWidget(m_frame, LargeSide);
    // The small frame is only ever shown for its capture.
    m_smallFrame->show();
    const QImage small = renderWidget(m_smallFrame, SmallSide);
    m_smallFrame->hide();
    return {artwork::png(large), artwork::png(small)};
}

QString BookmarkEditor::notice() const
{
    return m_notice->text();
}

void BookmarkEditor::setNotice(const QString &text)
{
    m_notice->setText(text);
}

QString BookmarkEditor::title() const
{
    return m_title->text();
}

QString BookmarkEditor::address() const
{
    return m_address->text();
}

QString BookmarkEditor::remark() const
{
    return m_remark->toPlainText();
}

BookmarkText BookmarkEditor::texts() const
{
    return {title().toUtf8(), address().toUtf8(), remark().toUtf8()};
}

void BookmarkEditor::Delete()
{
    Q_EMIT iconFetchCancelRequested();
    setNotice(DeleteQuestion);
    showButtons(true);
    setFieldsEnabled(false);
}

void BookmarkEditor::Yes()
{
    Q_EMIT iconFetchCancelRequested();
    if (notice() == DeleteQuestion)
        deleteBookmark();
    else
        addBookmark();
}

void BookmarkEditor::No()
{
    Q_EMIT iconFetchCancelRequested();
    if (notice() == DeleteQuestion) {
        showButtons(false);
        setNotice(QString());
    } else {
        closeEditor();
    }
    setFieldsEnabled(true);
}

void BookmarkEditor::Cancel()
{
    Q_EMIT iconFetchCancelRequested();
    closeEditor();
}

// Shows why the texts cannot be stored; the title is looked at first.
bool BookmarkEditor::refused()
{
    switch (BookmarkEdits::check(title().toUtf8(), address().toUtf8())) {
    case BookmarkEdits::Refusal::NoTitle:
        setNotice(QStringLiteral("请输入标题"));
        return true;
    case BookmarkEdits::Refusal::NoAddress:
        setNotice(QStringLiteral("请输入地址"));
        return true;
    case BookmarkEdits::Refusal::None:
        break;
    }
    return false;
}

void BookmarkEditor::Ok()
{
    Q_EMIT iconFetchCancelRequested();
    if (refused() || !m_collection || m_record == 0)
        return;
    BookmarkEdits edits(m_collection->writer(), m_collection->icons());
    if (!edits.save(m_record, texts(), capture())) {
        // The typed texts stay, so OK can be pressed again once the disk has room.
        setNotice(SaveFailed);
        Q_EMIT writeFailed(edits.errorString());
        return;
    }
    if (m_host)
        m_host->redrawRow(m_record);
    closeEditor();
}

void BookmarkEditor::addBookmark()
{
    if (refused() || !m_collection)
        return;
    BookmarkEdits edits(m_collection->writer(), m_collection->icons());
    const int n = edits.add(texts(), capture(), m_state.CurrentPath);
    if (n == 0) {
        setNotice(SaveFailed);
        Q_EMIT writeFailed(edits.errorString());
        return;
    }
    if (m_host) {
        m_host->showNewCount();
        if (m_state.CurrentCategory == FixedRecords::NewItems)
            m_host->insertRowAtTop(n);
    }
    closeEditor();
}

void BookmarkEditor::deleteBookmark()
{
    if (!m_collection || m_record == 0)
        return;
    BookmarkEdits edits(m_collection->writer(), m_collection->icons());
    if (!edits.remove(m_record)) {
        Q_EMIT writeFailed(edits.errorString());
        return;
    }
    if (m_host) {
        m_host->removeRow(m_record);
        // The bookmark may have been one of the new items.
        m_host->showNewCount();
    }
    setFieldsEnabled(true);
    closeEditor();
}
