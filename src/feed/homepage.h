#pragma once

#include <QString>

namespace feed {

// The maker's blog home page: the logo opens it until the feed names an entry, and the two "Yendra"
// labels always do. A reserved example host stands in for the real one.
inline const QString HomePageAddress = QStringLiteral("http://www.example.com/Yendra");
// The recommendation feed (RSS) beside it.
inline const QString FeedAddress = HomePageAddress + QStringLiteral("/rss");

} // namespace feed
