#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The search key of a UTF-8 title (field d of categories and bookmarks), so that Latin letters
// typed in the search box find Chinese titles by their pinyin initials:
// - full-width forms U+FF01..U+FF5E and the ideographic space U+3000 become their ASCII character;
// - ASCII is copied as it is, case included;
// - a GB2312 hanzi becomes the first letter of its pinyin initial ("百度 News" gives "bd News",
//   zh, ch and sh give z, c and s), or nothing when its reading has no initial (安 an, 儿 er);
// - every other character, and every malformed byte, adds nothing.
// The key is never longer than the title.
QByteArray MakeSearchKey(QByteArrayView utf8Title);
