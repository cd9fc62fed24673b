// The recommendation feed's readers of network input: the RSS document and the entry page's cuts.
#include "fuzzcheck.h"

#include "feed/feedparse.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString link = feed::newestEntryLink(bytes);
    FUZZ_CHECK(link == link.trimmed());
    FUZZ_CHECK(feed::firstTextOnPath(bytes, QStringLiteral("rss/channel/item/link")).contains(link));

    const QString page = QString::fromUtf8(bytes);
    const std::optional<feed::EntryCut> cut = feed::cutEntryPage(page);
    if (!cut)
        return 0;
    FUZZ_CHECK(!cut->link.isEmpty() && !cut->picture.isEmpty());
    FUZZ_CHECK(page.contains(QLatin1String("blog_text")));
    // Each value lay between one kind of quote and ends before the first marker that follows it.
    for (const QString &value : {cut->link, cut->picture})
        FUZZ_CHECK(!(value.contains(QLatin1Char('"')) && value.contains(QLatin1Char('\''))));
    FUZZ_CHECK(!cut->link.contains(QLatin1String("><img")));
    FUZZ_CHECK(!cut->picture.contains(QLatin1String("></a>")));
    // The markers found are the first ones: more text after the page changes nothing.
    const std::optional<feed::EntryCut> longer =
        feed::cutEntryPage(page + QStringLiteral("blog_text href=\"x\"><img src=\"y\"></a>"));
    FUZZ_CHECK(longer && longer->link == cut->link && longer->picture == cut->picture);
    return 0;
}
