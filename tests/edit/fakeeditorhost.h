#pragma once

#include "edit/editorhost.h"

#include <QStringList>

// Records what the editors ask of the list and the pick-up popup, one line per call.
class FakeEditorHost : public EditorHost
{
public:
    // A 1080-pixel screen: head area 160 tall, path list from 181, bottom bar from 1046.
    Frame frame{160, 181, 1046};
    QStringList calls;

    Frame panelFrame() const override { return frame; }
    void redrawRow(int n) override { record("redraw", n); }
    void removeRow(int n) override { record("remove", n); }
    void insertRowAtTop(int n) override { record("insert", n); }
    void showNewCount() override { calls.append(QStringLiteral("newCount")); }
    void fitList() override { calls.append(QStringLiteral("fit")); }
    void showPickedUp(int n, bool first) override { record(first ? "pickUpFirst" : "pickUp", n); }

private:
    void record(const char *what, int n) { calls.append(QString::fromLatin1(what) + u' ' + QString::number(n)); }
};
