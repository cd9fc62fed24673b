#pragma once

#include "widgets/ui_controls.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>

class ClickLabel;

// The small window beside the sidebar that holds picked-up entries until they are put down: a list
// 超级列表框 with one row per held entry in pick-up order (icon, title, record number), and over it
// the transparent label 透明标签1 that takes every click on the window.
class PickupPopup : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Width = Controls::SidebarWidth;
    static constexpr int ListWidth = 245;

    struct Row
    {
        int number = 0;
        QString title;
        int image = 1;
    };
    using IconSource = std::function<QImage(int image)>;

    explicit PickupPopup(QWidget *parent = nullptr);

    void setIconSource(IconSource source);
    void setRowHeight(int rowHeight);
    int rowHeight() const { return m_rowHeight; }

    void appendRow(const Row &row);
    void clearRows();
    const QList<Row> &rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    QList<int> numbers() const;

    // The height of the window and of its list.
    void setListHeight(int height);
    int listHeight() const;
    // Centred vertically on the pointer's screen y, beside the backdrop where it was placed.
    void centreOn(int pointerY);

    QWidget *list() const;
    ClickLabel *clickSurface() const { return m_surface; }

Q_SIGNALS:
    // A left click anywhere on the popup puts the held entries down.
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class RowList;

    QList<Row> m_rows;
    IconSource m_icons;
    int m_rowHeight = 45;
    RowList *m_list = nullptr;
    ClickLabel *m_surface = nullptr;
};
