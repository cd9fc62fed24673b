#pragma once

#include <QColor>
#include <QFrame>

class ClickLabel;
class QLabel;

// The category bar 分类条 under the path list: the title of the list shown (分类标题), the page
// labels (上一页标签, 下一页标签) and the counters (数目标签: index of the top row over all pages,
// 总数标签: entries of the list).
class CategoryBar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int Height = 42;
    // Title colours of the views.
    static QColor categoryColor() { return QColor(0, 0, 0); }
    static QColor recentColor() { return QColor(192, 192, 192); }
    static QColor newItemsColor() { return QColor(128, 224, 0); }
    static QColor searchColor() { return QColor(0, 153, 255); }

    explicit CategoryBar(QWidget *parent);

    ClickLabel *titleLabel() const { return m_title; }       // 分类标题
    ClickLabel *previousLabel() const { return m_previous; } // 上一页标签
    ClickLabel *nextLabel() const { return m_next; }         // 下一页标签
    QLabel *positionLabel() const { return m_position; }     // 数目标签
    QLabel *totalLabel() const { return m_total; }           // 总数标签

    QString title() const;
    void setTitle(const QString &title);
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor &color);
    void setPosition(int position);
    void setTotal(int total);
    // The total as shown (editors count it down when they delete a row).
    int total() const;
    void setPageLabels(bool previous, bool next);

Q_SIGNALS:
    void titleClicked();
    void previousPageClicked();
    void nextPageClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ClickLabel *m_title = nullptr;
    ClickLabel *m_previous = nullptr;
    ClickLabel *m_next = nullptr;
    QLabel *m_position = nullptr;
    QLabel *m_total = nullptr;
    QColor m_titleColor;
};
