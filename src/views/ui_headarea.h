#pragma once

#include <QFrame>

class ClickLabel;
class PictureButton;
class QLabel;
class QLineEdit;

// The head area 外形框1 at the top of the sidebar: the logo, the toolbar with the search box, the
// count of new items and the auto-scroll strip. Its height (160) is the base of every vertical
// position below it.
class HeadArea : public QFrame
{
    Q_OBJECT
public:
    static constexpr int Height = 160;

    explicit HeadArea(QWidget *parent);

    ClickLabel *logo() const { return m_logo; }                        // logo图片框
    PictureButton *takePageButton() const { return m_takePage; }       // 图形按钮5
    PictureButton *addCategoryButton() const { return m_addCategory; } // 图形按钮4
    ClickLabel *searchFieldLabel() const { return m_searchField; }     // 标签5
    QLineEdit *searchBox() const { return m_searchBox; }               // 查找编辑框
    ClickLabel *recentLabel() const { return m_recent; }               // 透明标签2
    ClickLabel *newCountLabel() const { return m_newCount; }           // 添加标签
    ClickLabel *autoScrollStrip() const { return m_autoScroll; }       // 透明标签5
    // 按钮1: exports both icon lists; it lies right of the logo's visible part.
    PictureButton *exportButton() const { return m_export; }

    // Shows the number of new items; nothing at all when there are none.
    void setNewCount(int count);

    // 保存提示: one line across the bottom of the logo that tells the user what went wrong (a save that
    // failed, icon files that could not be read), with the file and the reason as its tooltip.
    ClickLabel *noticeLabel() const { return m_notice; }
    void showNotice(const QString &text, const QString &detail);
    void hideNotice();

private:
    void buildToolbar();

    ClickLabel *m_logo = nullptr;
    QWidget *m_toolbar = nullptr;
    PictureButton *m_takePage = nullptr;
    PictureButton *m_addCategory = nullptr;
    ClickLabel *m_searchField = nullptr;
    QLineEdit *m_searchBox = nullptr;
    ClickLabel *m_recent = nullptr;
    ClickLabel *m_newCount = nullptr;
    ClickLabel *m_autoScroll = nullptr;
    PictureButton *m_export = nullptr;
    ClickLabel *m_notice = nullptr;
};
