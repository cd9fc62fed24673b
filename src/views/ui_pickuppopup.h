#pragma once

#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>

// The small window beside the sidebar that holds picked-up entries until they are put down.
// Rows are drawn by the window itself: icon, then title, one row per held entry in pick-up order.
class PickupPopup : public QWidget
{
    Q_OBJECT
public:
    struct Row
    {
        int number = 0;
        QString title;
        int image = 1;
    };
    using IconSource = std::function<QImage(int image)>;

    explicit PickupPopup(QWidget *parent = nullptr);

    void setIconSource(IconSource source) { m_icons = std::move(source); update(); }
    void setRowHeight(int rowHeight);
    int rowHeight() const { return m_rowHeight; }

    void appendRow(const Row &row);
    void clearRows();
    const QList<Row> &rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    QList<int> numbers() const;

    // The height of the list inside the window; the window is as tall as its list.
    void setListHeight(int height);
    int listHeight() const { return height(); }

Q_SIGNALS:
    // A left click anywhere on the popup puts the held entries down.
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<Row> m_rows;
    IconSource m_icons;
    int m_rowHeight = 45;
};
