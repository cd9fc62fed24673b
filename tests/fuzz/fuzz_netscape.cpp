// The Netscape bookmark-file reader (import-html and the welcome panel's browser import).
#include "fuzzcheck.h"

#include "transfer/netscapefile.h"

#include <QStringDecoder>

namespace {

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    NetscapeFile::dataUriBytes(bytes);
    std::vector<NetscapeItem> items;
    QString error;
    if (!NetscapeFile::parse(bytes, &items, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(NetscapeFile::isBookmarkFile(bytes));
    for (size_t i = 0; i < items.size(); ++i) {
        const NetscapeItem &item = items[i];
        // A folder comes before its contents, so building the tree in order never meets a missing holder.
        FUZZ_CHECK(item.parent >= -1 && item.parent < int(i));
        FUZZ_CHECK(item.parent < 0 || items[size_t(item.parent)].isFolder);
        FUZZ_CHECK(isUtf8(item.title) && isUtf8(item.address) && isUtf8(item.remark));
    }
    return 0;
}
