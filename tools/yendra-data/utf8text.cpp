#include "utf8text.h"

#include <QRegularExpression>

namespace {

// Length and smallest code point of a character starting with lead byte c; 0 for a byte that
// cannot start one.
int sequenceLength(uchar c, char32_t *smallest)
{
    if ((c & 0xE0) == 0xC0) {
        *smallest = 0x80;
        return 2;
    }
    if ((c & 0xF0) == 0xE0) {
        *smallest = 0x800;
        return 3;
    }
    if ((c & 0xF8) == 0xF0) {
        *smallest = 0x10000;
        return 4;
    }
    return 0;
}

} // namespace

qsizetype invalidUtf8At(QByteArrayView text)
{
    for (qsizetype i = 0; i < text.size();) {
        const uchar lead = uchar(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        char32_t smallest = 0;
        const int length = sequenceLength(lead, &smallest);
        if (length == 0 || i + length > text.size())
            return i;
        char32_t code = lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const uchar next = uchar(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return i;
        i += length;
    }
    return -1;
}

QByteArray jsonKeyBefore(const QByteArray &line, qsizetype offset)
{
    // A quote inside a JSON string is escaped, so a quote after "{" or "," opens a key.
    static const QRegularExpression key(QStringLiteral(R"re([{,]\s*"([^"\\]*)"\s*:)re"));
    QByteArray name;
    const QString head = QString::fromLatin1(line.left(offset));
    for (auto it = key.globalMatch(head); it.hasNext();)
        name = it.next().captured(1).toLatin1();
    return name;
}
