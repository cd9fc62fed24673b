// The JSON-lines reader of `yendra-data load`, and the consistency check the load runs on what it read.
#include "fuzzcheck.h"
#include "loadlines.h"

#include "store/consistency.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    std::vector<EntryRecord> records;
    qsizetype line = 0;
    QString error;
    if (!parseLoadLines(content, &records, &line, &error)) {
        FUZZ_CHECK(line >= 1 && !error.isEmpty());
        return 0;
    }
    for (size_t i = 0; i < records.size(); ++i) {
        FUZZ_CHECK(records[i].number == int(i + 1));
        // Texts reach the collection as valid UTF-8 only.
        for (int f = 0; f < FieldCount; ++f) {
            if (const QByteArray *text = textMember(records[i], Field(f)))
                FUZZ_CHECK(QString::fromUtf8(*text).toUtf8() == *text);
        }
    }
    checkConsistency(records, 3, 3);
    return 0;
}
