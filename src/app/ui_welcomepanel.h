#pragma once

#include <QWidget>

class QLabel;

// The first-run panel: the two imports, the tutorial link and "开始使用".
class WelcomePanel : public QWidget
{
    Q_OBJECT
public:
    explicit WelcomePanel(QWidget *parent);

    void setNotice(const QString &text);

Q_SIGNALS:
    void startRequested();
    void importFavoritesRequested();
    void importPreviousRequested();
    void tutorialRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *clickable(const char *name, const QString &text, const QRect &geometry);

    QLabel *m_notice = nullptr;
    QLabel *m_start = nullptr;
    QLabel *m_importFavorites = nullptr;
    QLabel *m_importPrevious = nullptr;
    QLabel *m_tutorial = nullptr;
};
