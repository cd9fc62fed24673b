#include "edit/ui_editorpanels.h"

#include "edit/ui_bookmarkeditor.h"
#include "edit/ui_categoryeditor.h"

EditorPanels::EditorPanels(QWidget *window, SessionState &state)
    : QObject(window), m_bookmarks(new BookmarkEditor(window, state)), m_categories(new CategoryEditor(window, state))
{
    m_bookmarks->setPartner(m_categories);
    m_categories->setPartner(m_bookmarks);
    for (EditorPanel *panel : panels())
        connect(panel, &EditorPanel::writeFailed, this, &EditorPanels::writeFailed);
}

void EditorPanels::setCollection(Collection *collection)
{
    for (EditorPanel *panel : panels())
        panel->setCollection(collection);
}

void EditorPanels::setHost(EditorHost *host)
{
    for (EditorPanel *panel : panels())
        panel->setHost(host);
}

void EditorPanels::openBookmarkEditorForRecord(int n)
{
    m_bookmarks->openForRecord(n);
}

void EditorPanels::openBookmarkEditorForNew(const QString &title, const QString &address, const QString &remark)
{
    m_bookmarks->openForNew(title, address, remark);
}

void EditorPanels::openCategoryEditorForRecord(int n)
{
    m_categories->openForRecord(n);
}

void EditorPanels::openCategoryEditorForNew()
{
    m_categories->openForNew();
}

std::array<EditorPanel *, 2> EditorPanels::panels() const
{
    return {m_bookmarks, m_categories};
}
