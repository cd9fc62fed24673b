#pragma once

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>

class BookmarkView;
class CategoryBar;
class HeadArea;
class PathPanel;
struct ViewContext;

// Moving through the category tree: the path shown at start, going down into a category, going up
// through the path list, storing the path, and keeping the category bar and the bookmark area in step
// with the path list's height. The temporary views push and pop path rows through this class.
class CategoryNavigator : public QObject
{
    Q_OBJECT
public:
    CategoryNavigator(ViewContext &context, PathPanel *path, CategoryBar *bar, BookmarkView *bookmarks, HeadArea *head);

    // The path rows and the title from record 1's stored path; sets CurrentCategory and OpenCategory.
    void ShowPathAtStart();
    // Opens category `number` (named `name`) from the list shown.
    void EnterCategory(const QString &name, int number);
    // Goes up to the path row under the path pointer (HoverPathRow).
    void GoUpToCategory();
    // Stores the path rows and CurrentCategory in record 1's e and in CurrentPath.
    void SavePath();

    // After the path list changed height: the category bar right under it, the hover area as tall
    // as its rows, and the bookmark area right under the bar.
    void followPathList();
    // Adds a path row at the end (a category left for a temporary view) and follows the path list.
    void pushPathRow(int number, const QString &name);
    // Removes path rows from `row` to the last one and follows the path list.
    void truncatePath(int row);
    int pathRowCount() const;
    int pathRowNumber(int row) const;
    QString pathRowName(int row) const;
    // Parks the path pointer 分类指针 out of view.
    void parkPathPointer();

    // The category's list position (scroll position + CurrentPage x 500) into its h, and with
    // withPointer also the hover pointer's top into its k, in the database and in the table.
    bool storePosition(int category, bool withPointer = false);
    // Before the program ends: the shown list's position, unless a search or recent-visits view is shown.
    bool storePositionAtExit();

    // Sets the title of the category bar and its colour.
    void setTitle(const QString &title, const QColor &color);

Q_SIGNALS:
    void writeFailed(const QString &message);

private:
    void enterFromTemporaryView(const QString &name, int number);
    void enterFromCategory(const QString &name, int number);
    void finishSwitch(int position);
    void showReturnPlace(int target, bool fromTemporaryView, const QString &through);
    bool write(bool ok);

    ViewContext &m_context;
    PathPanel *m_path;
    CategoryBar *m_bar;
    BookmarkView *m_bookmarks;
    HeadArea *m_head;
};
