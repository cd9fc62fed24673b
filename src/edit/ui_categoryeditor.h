#pragma once

#include "widgets/ui_controls.h"

#include <QWidget>

class Collection;
class EditorHost;
class PictureButton;
class QLabel;
class QLineEdit;
struct SessionState;

// The category editor 分类图片框: creates a category (Yes/No; the new category goes to the pick-up
// popup to be put down where it belongs), renames one (OK), or deletes one, empty or with everything
// inside it after a second question. Yes acts by the notice shown.
class CategoryEditor : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Width = Controls::SidebarWidth;

    CategoryEditor(QWidget *window, SessionState &state);

    void setCollection(Collection *collection) { m_collection = collection; }
    void setHost(EditorHost *host) { m_host = host; }
    // The bookmark editor shares the place; No and Cancel hide it too.
    void setPartner(QWidget *partner) { m_partner = partner; }

    // Adding mode: "添加新分类?", an empty name box.
    void openForNew();
    // Editing mode for category n with its name. Nothing happens for a record that is not a category.
    void openForRecord(int n);
    // Hides this panel and the bookmark editor.
    void closeEditors();

    QString notice() const;
    QString name() const;
    int editedRecord() const { return m_record; }

Q_SIGNALS:
    // A change could not be written; the panel stays as it was.
    void writeFailed(const QString &message);

private:
    void showButtons(bool question);
    void setNotice(const QString &text);
    void placeAndShow();
    void Yes();
    void No();
    void Ok();
    void Delete();
    void createCategory();
    void deleteIfEmpty();
    void deleteWithContents();
    void finishDeletion();

    SessionState &m_state;
    Collection *m_collection = nullptr;
    EditorHost *m_host = nullptr;
    QWidget *m_partner = nullptr;
    int m_record = 0;

    QWidget *m_inner = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_notice = nullptr;
    PictureButton *m_yes = nullptr;
    PictureButton *m_no = nullptr;
    PictureButton *m_ok = nullptr;
    PictureButton *m_delete = nullptr;
    PictureButton *m_cancel = nullptr;
};
