#include "app/ui_welcomepanel.h"

#include "widgets/ui_controls.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

WelcomePanel::WelcomePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("图片框15"));
    setGeometry(0, 0, Controls::SidebarWidth, 260);
    setAutoFillBackground(true);

    auto *title =
        Controls::label(this, "标签38", QStringLiteral("欢迎使用Yendra"), QRect(0, 64, Controls::SidebarWidth, 16));
    title->setAlignment(Qt::AlignCenter);
    m_notice = Controls::label(this, "标签43", QString(), QRect(10, 92, 240, 20));
    m_notice->setAlignment(Qt::AlignCenter);
    m_tutorial = clickable("标签41", QStringLiteral("Yendra使用教程"), QRect(10, 121, 240, 20));
    m_tutorial->setAlignment(Qt::AlignCenter);
    m_importPrevious = clickable("标签39", QStringLiteral("导入 v1.4"), QRect(95, 149, 58, 16));
    m_importFavorites = clickable("标签40", QStringLiteral("导入 IE"), QRect(95, 174, 106, 16));
    m_start = clickable("标签42", QStringLiteral("开始使用"), QRect(0, 233, Controls::SidebarWidth, 16));
    m_start->setAlignment(Qt::AlignCenter);

    auto *cover = new QWidget(this);
    cover->setObjectName(QStringLiteral("图片框1"));
    cover->setGeometry(0, Controls::ParkedTop - 93, Controls::SidebarWidth, 93);
    Controls::label(cover, "标签1", QStringLiteral("导入中..."), QRect(0, 38, Controls::SidebarWidth, 16))
        ->setAlignment(Qt::AlignCenter);
}

QLabel *WelcomePanel::clickable(const char *name, const QString &text, const QRect &geometry)
{
    QLabel *l = Controls::label(this, name, text, geometry);
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(this);
    return l;
}

void WelcomePanel::setNotice(const QString &text)
{
    m_notice->setText(text);
}

bool WelcomePanel::eventFilter(QObject *watched, QEvent *event)
{
    // The labels act when the left button is released over them.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_start)
            Q_EMIT startRequested();
        else if (watched == m_importFavorites)
            Q_EMIT importFavoritesRequested();
        else if (watched == m_importPrevious)
            Q_EMIT importPreviousRequested();
        else if (watched == m_tutorial)
            Q_EMIT tutorialRequested();
    }
    return QWidget::eventFilter(watched, event);
}
