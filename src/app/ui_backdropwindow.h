#pragma once

#include "app/ui_layeredwindow.h"

// The shadow frame behind the sidebar. A close request on it ends the program like "退出".
class BackdropWindow : public LayeredWindow
{
    Q_OBJECT
public:
    explicit BackdropWindow(QWidget *parent = nullptr);

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
};

// The glowing strip at the top edge while the sidebar is hidden; touching it brings the sidebar back.
class PullTab : public LayeredWindow
{
    Q_OBJECT
public:
    explicit PullTab(QWidget *parent = nullptr);

Q_SIGNALS:
    void pointerEntered();

protected:
    void enterEvent(QEnterEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};
