#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class CollectionWriter;

// The record side of moving entries in two steps: picking an entry up takes it out of its holder's
// list and marks it held (n); putting down files every held entry into a category at once. Each step
// is one transaction, so a crash leaves either the old or the new state.
namespace Pickup {

// Picks up record n. On the first pick-up (first = true) the recent-visits list is copied to record
// 2's c, so visits recorded while entries are held are dropped at the put-down.
bool pickUp(CollectionWriter &writer, int n, bool first);

// Puts the held records down into category `category`, in the given order, before record `anchor`
// (0, or a number the category does not list: at the end). Their g, e and n change; a moved
// category's descendants get their paths rewritten so they keep naming the real way down.
// The recent-visits list comes back from the snapshot taken at the first pick-up.
bool putDown(CollectionWriter &writer, int category, const QList<int> &held, const QByteArray &currentPath, int anchor);

} // namespace Pickup
