#pragma once

#include <QObject>
#include <QString>

#include <array>

class BookmarkEditor;
class CategoryEditor;
class EditorPanel;
class Collection;
class EditorHost;
class QWidget;
struct SessionState;

// The two editor panels of the sidebar and the ways to open them. Both lie over the same place in the
// window; closing either with No or Cancel hides both.
class EditorPanels : public QObject
{
    Q_OBJECT
public:
    EditorPanels(QWidget *window, SessionState &state);

    void setCollection(Collection *collection);
    // The list and popup side of the changes; the panels stay inert until it is set.
    void setHost(EditorHost *host);

    BookmarkEditor *bookmarkEditor() const { return m_bookmarks; }
    CategoryEditor *categoryEditor() const { return m_categories; }

    // Icon click on a bookmark row.
    void openBookmarkEditorForRecord(int n);
    // A proposed bookmark (a browser's page, a dropped file), or an empty one to type in.
    void openBookmarkEditorForNew(const QString &title, const QString &address, const QString &remark = {});
    // Icon click on a category row.
    void openCategoryEditorForRecord(int n);
    // The add-category button.
    void openCategoryEditorForNew();

Q_SIGNALS:
    // A change could not be written; the text names the record and the reason.
    void writeFailed(const QString &message);

private:
    std::array<EditorPanel *, 2> panels() const;

    BookmarkEditor *m_bookmarks;
    CategoryEditor *m_categories;
};
