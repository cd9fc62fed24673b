#pragma once

#include "edit/bookmarkedits.h"
#include "widgets/ui_controls.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

class ClickLabel;
class Collection;
class EditorHost;
class PictureButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
struct SessionState;

// The bookmark editor 收藏图片框: adds a bookmark (Yes/No) or changes or deletes an existing one
// (OK/Delete/Cancel) over the middle of the sidebar. Yes and No act by the notice shown: the delete
// question deletes, any other text adds. The preview 图片框11 with its icon box becomes the bookmark's
// picture when the icon box holds one; captures are renders of the preview widgets, so nothing that
// covers the window on screen can end up in them.
class BookmarkEditor : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Width = Controls::SidebarWidth;
    static constexpr int SlideSteps = 20;
    static constexpr int SlideStepMs = 4;

    BookmarkEditor(QWidget *window, SessionState &state);

    void setCollection(Collection *collection) { m_collection = collection; }
    void setHost(EditorHost *host) { m_host = host; }
    // The category editor shares the place; closing this editor hides it too.
    void setPartner(QWidget *partner) { m_partner = partner; }

    // Adding mode with the boxes filled (any may be empty), the question "添加新的收藏?", the plain
    // frame with an empty icon box.
    void openForNew(const QString &title, const QString &address, const QString &remark);
    // Editing mode for bookmark n with its texts and stored picture; the fields slide down 20 pixels.
    // Nothing happens for a record that is not a bookmark.
    void openForRecord(int n);
    // Hides this panel and the category editor; nothing is written.
    void closeEditor();

    // The preview, for the site-icon download and the capture tool.
    // The frame shows the plain frame and the icon box, emptied, is shown in front.
    void showPlainFrame();
    // Gives picture bytes to both icon boxes; bytes that do not decode leave them empty.
    void setIconPicture(const QByteArray &bytes);
    void clearIcon();
    // Whether the preview shows an icon of its own: exactly when the icon box holds a decoded picture.
    bool frameShowsOwnIcon() const { return !m_icon.isNull(); }
    // Renders of the preview at 44 x 44 and of the small frame at 26 x 26 as PNG bytes; empty when the
    // preview shows no icon of its own.
    IconCapture capture();

    QString notice() const;
    void setNotice(const QString &text);
    QString title() const;
    QString address() const;
    QString remark() const;
    // The bookmark being edited; 0 in adding mode.
    int editedRecord() const { return m_record; }
    bool isSliding() const { return m_slide.isActive(); }

Q_SIGNALS:
    // Sent before every button acts: a running site-icon download must stop.
    void iconFetchCancelRequested();
    // Left click on the frame or the icon box: start a site-icon download.
    void iconFetchRequested();
    // Left click on "截图": start the capture tool.
    void captureRequested();
    // A change could not be written; the panel stays as it was.
    void writeFailed(const QString &message);

private:
    void buildPreview(QWidget *inner);
    void buildFields(QWidget *inner);
    void buildButtons(QWidget *inner);
    void attachClipboard(ClickLabel *caption, QWidget *box, const QString &what);
    void showButtons(bool question);
    void setFieldsEnabled(bool enabled);
    void placeAndShow();
    void slideStep();
    QImage storedPicture(int j) const;
    void setBoxPicture(QLabel *box, const QImage &picture);

    void Yes();
    void No();
    void Ok();
    void Delete();
    void Cancel();
    bool refused();
    void addBookmark();
    void deleteBookmark();
    BookmarkText texts() const;

    SessionState &m_state;
    Collection *m_collection = nullptr;
    EditorHost *m_host = nullptr;
    QWidget *m_partner = nullptr;
    int m_record = 0;
    QImage m_icon;

    QWidget *m_inner = nullptr;
    ClickLabel *m_frame = nullptr;
    ClickLabel *m_iconBox = nullptr;
    QLabel *m_smallFrame = nullptr;
    QLabel *m_smallIconBox = nullptr;
    QLabel *m_notice = nullptr;
    ClickLabel *m_captureLabel = nullptr;
    ClickLabel *m_titleCaption = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_address = nullptr;
    QPlainTextEdit *m_remark = nullptr;
    PictureButton *m_yes = nullptr;
    PictureButton *m_no = nullptr;
    PictureButton *m_ok = nullptr;
    PictureButton *m_delete = nullptr;
    PictureButton *m_cancel = nullptr;
    QTimer m_slide;
    int m_stepsLeft = 0;
};
