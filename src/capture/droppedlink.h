#pragma once

#include <QString>

class QMimeData;

// A web link dragged from a browser onto the sidebar: text/x-moz-url ("address\ntitle", UTF-16)
// or text/uri-list. Only http and https addresses count; local files are dropped files, not links.
struct DroppedLink
{
    QString title;
    QString address;

    bool isNull() const { return address.isEmpty(); }
};

// The link a drop carries; the title is x-moz-url's second line, else the address itself. Null when
// the drop holds no http or https address.
DroppedLink droppedLink(const QMimeData &data);
