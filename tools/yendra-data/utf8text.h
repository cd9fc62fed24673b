#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The offset of the first byte of text that does not begin a well-formed UTF-8 character (truncated,
// overlong, a surrogate or beyond U+10FFFF), or -1 when all of text is well-formed.
qsizetype invalidUtf8At(QByteArrayView text);

// The name of the last JSON object key ("name":) that starts before offset in line, or empty.
QByteArray jsonKeyBefore(const QByteArray &line, qsizetype offset);
