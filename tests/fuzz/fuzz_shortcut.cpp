// The Internet-shortcut file reader of the favorites import, and the code-page guess for its texts.
#include "fuzzcheck.h"

#include "transfer/favoritesscan.h"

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
    const QByteArray address = FavoritesScan::shortcutAddress(bytes);
    FUZZ_CHECK(isUtf8(address));
    const QByteArray text = FavoritesScan::toUtf8(bytes);
    FUZZ_CHECK(isUtf8(text));
    if (isUtf8(bytes))
        FUZZ_CHECK(text == bytes);
    return 0;
}
