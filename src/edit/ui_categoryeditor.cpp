#include "edit/ui_categoryeditor.h"
#include "store/entryrecord.h"

#include "edit/categoryedits.h"
#include "edit/editorhost.h"
#include "store/collection.h"
#include "widgets/sessionstate.h"
#include "widgets/ui_controls.h"

#include <QLineEdit>

namespace {

const QString AddQuestion = QStringLiteral("添加新分类?");
const QString DeleteQuestion = QStringLiteral("是否删除分类?");
const QString NotEmptyQuestion = QStringLiteral("分类存在项目,是否删除?");
const QString Deleting = QStringLiteral("分类删除中...");
// A category on the way to the open category (reachable through the search) stays; Yes then does
// nothing and No closes, as after any other notice.
const QString InUse = QStringLiteral("分类正在使用,不能删除");
// Yes acts by the question shown, so only OK's failure replaces the notice with this.
const QString SaveFailed = QStringLiteral("保存失败,请再试一次");

} // namespace

CategoryEditor::CategoryEditor(QWidget *window, SessionState &state) : QWidget(window), m_state(state)
{
    setObjectName(QStringLiteral("分类图片框"));
    setAutoFillBackground(true);
    setGeometry(0, Controls::ParkedTop, Width, 0);
    setVisible(false);

    m_inner = new QWidget(this);
    m_inner->setObjectName(QStringLiteral("fl图片框1"));
    m_inner->setGeometry(3, 8, 254, 152);
    m_name = new QLineEdit(m_inner);
    m_name->setObjectName(QStringLiteral("fl标题编辑框"));
    m_name->setGeometry(18, 75, 218, 22);
    m_notice = Controls::transparentLabel(m_inner, "fl透明标签1", QRect(18, 43, 214, 24));

    m_yes = new PictureButton(m_inner, "fl图形按钮y", QStringLiteral("是"), QRect(103, 106, 60, 20));
    m_no = new PictureButton(m_inner, "fl图形按钮n", QStringLiteral("否"), QRect(174, 106, 60, 20));
    m_ok = new PictureButton(m_inner, "fl图形按钮k", QStringLiteral("确定"), QRect(107, 106, 60, 20));
    m_delete = new PictureButton(m_inner, "fl图形按钮d", QStringLiteral("删除"), QRect(21, 106, 60, 20));
    m_cancel = new PictureButton(m_inner, "fl图形按钮c", QStringLiteral("取消"), QRect(178, 106, 60, 20));
    connect(m_yes, &PictureButton::clicked, this, &CategoryEditor::Yes);
    connect(m_no, &PictureButton::clicked, this, &CategoryEditor::No);
    connect(m_ok, &PictureButton::clicked, this, &CategoryEditor::Ok);
    connect(m_delete, &PictureButton::clicked, this, &CategoryEditor::Delete);
    connect(m_cancel, &PictureButton::clicked, this, &CategoryEditor::closeEditors);
}

void CategoryEditor::showButtons(bool question)
{
    m_yes->setVisible(question);
    m_no->setVisible(question);
    m_ok->setVisible(!question);
    m_delete->setVisible(!question);
    m_cancel->setVisible(!question);
}

QString CategoryEditor::notice() const
{
    return m_notice->text();
}

void CategoryEditor::setNotice(const QString &text)
{
    m_notice->setText(text);
}

QString CategoryEditor::name() const
{
    return m_name->text();
}

void CategoryEditor::openForNew()
{
    m_record = 0;
    showButtons(true);
    setNotice(AddQuestion);
    m_name->clear();
    m_name->setEnabled(true);
    placeAndShow();
}

void CategoryEditor::openForRecord(int n)
{
    if (!m_collection || !m_collection->table().contains(n) || n == FixedRecords::NewItems)
        return;
    const EntryRecord &r = m_collection->record(n);
    if (r.isFree || !r.isCategory())
        return;
    m_record = n;
    setNotice(QString());
    showButtons(false);
    m_name->setText(QString::fromUtf8(r.title));
    m_name->setEnabled(true);
    placeAndShow();
}

void CategoryEditor::placeAndShow()
{
    const PanelPlacement place = m_host ? PanelPlacement::of(m_host->panelFrame()) : PanelPlacement();
    setGeometry(0, place.top, Width, place.height);
    m_inner->move(m_inner->x(), place.innerTop);
    show();
    raise();
    m_name->setFocus();
}

void CategoryEditor::closeEditors()
{
    hide();
    if (m_partner)
        m_partner->hide();
}

void CategoryEditor::Delete()
{
    setNotice(DeleteQuestion);
    showButtons(true);
    m_name->setEnabled(false);
}

void CategoryEditor::No()
{
    if (notice() == DeleteQuestion) {
        showButtons(false);
        setNotice(QString());
    } else {
        closeEditors();
    }
    m_name->setEnabled(true);
}

void CategoryEditor::Yes()
{
    const QString shown = notice();
    if (shown == NotEmptyQuestion) {
        deleteWithContents();
    } else if (shown == DeleteQuestion) {
        deleteIfEmpty();
    } else if (shown == AddQuestion) {
        if (m_name->text().isEmpty())
            setNotice(QStringLiteral("请输入分类名称"));
        else
            createCategory();
    }
}

void CategoryEditor::Ok()
{
    if (m_name->text().isEmpty()) {
        setNotice(QStringLiteral("请输入标题"));
        return;
    }
    if (!m_collection || m_record == 0)
        return;
    CategoryEdits edits(m_collection->writer(), m_collection->icons());
    if (!edits.rename(m_record, m_name->text().toUtf8())) {
        // The typed name stays, so OK can be pressed again once the disk has room.
        setNotice(SaveFailed);
        Q_EMIT writeFailed(edits.errorString());
        return;
    }
    if (m_host)
        m_host->redrawRow(m_record);
    hide();
}

void CategoryEditor::createCategory()
{
    if (!m_collection)
        return;
    const bool first = !m_state.PickupPending;
    CategoryEdits edits(m_collection->writer(), m_collection->icons());
    const int n = edits.create(m_name->text().toUtf8(), m_state.CurrentPath, first);
    if (n == 0) {
        Q_EMIT writeFailed(edits.errorString());
        return;
    }
    m_state.PickupPending = true;
    if (m_host) {
        m_host->showPickedUp(n, first);
        m_host->fitList();
    }
    hide();
}

void CategoryEditor::deleteIfEmpty()
{
    if (!m_collection || m_record == 0)
        return;
    CategoryEdits edits(m_collection->writer(), m_collection->icons());
    switch (edits.removeIfEmpty(m_record)) {
    case CategoryEdits::Deletion::Deleted:
        finishDeletion();
        break;
    case CategoryEdits::Deletion::NotEmpty:
        // Nothing has changed; the panel waits for Yes or No.
        setNotice(NotEmptyQuestion);
        break;
    case CategoryEdits::Deletion::InUse:
        setNotice(InUse);
        break;
    case CategoryEdits::Deletion::Failed:
        Q_EMIT writeFailed(edits.errorString());
        break;
    }
}

void CategoryEditor::deleteWithContents()
{
    if (!m_collection || m_record == 0)
        return;
    // The whole deletion runs inside this click; the notice is painted before it starts.
    setNotice(Deleting);
    m_notice->repaint();
    CategoryEdits edits(m_collection->writer(), m_collection->icons());
    switch (edits.removeWithContents(m_record)) {
    case CategoryEdits::Deletion::Deleted:
        finishDeletion();
        break;
    case CategoryEdits::Deletion::InUse:
        setNotice(InUse);
        break;
    default:
        // Nothing was freed: the question stands, so Yes can try again.
        setNotice(NotEmptyQuestion);
        Q_EMIT writeFailed(edits.errorString());
        break;
    }
}

void CategoryEditor::finishDeletion()
{
    if (m_host)
        m_host->removeRow(m_record);
    hide();
    m_name->setEnabled(true);
}
