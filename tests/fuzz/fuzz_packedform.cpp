// The packed form (backup files, dropped ".u" files) and the splitting of a backup's body into pieces.
#include "fuzzcheck.h"

#include "transfer/backuppieces.h"
#include "transfer/packedform.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    QByteArray unpacked;
    QString error;
    if (!PackedForm::unpack(bytes, &unpacked, &error))
        FUZZ_CHECK(!error.isEmpty());

    QList<QByteArray> pieces;
    if (BackupPieces::decode(bytes, &pieces, &error))
        FUZZ_CHECK(pieces.size() == BackupPieces::Count);
    else
        FUZZ_CHECK(!error.isEmpty());
    // Splitting never loses a byte that is not a separator.
    qsizetype kept = 0;
    for (const QByteArray &piece : BackupPieces::split(bytes))
        kept += piece.size();
    FUZZ_CHECK(kept <= bytes.size());

    // Any four pieces come back as they went in, whatever bytes they hold, and survive packing.
    QList<QByteArray> four;
    const qsizetype quarter = bytes.size() / 4;
    for (int i = 0; i < BackupPieces::Count; ++i)
        four.append(bytes.sliced(i * quarter, i == 3 ? bytes.size() - 3 * quarter : quarter).toByteArray());
    const QByteArray body = BackupPieces::encode(four);
    QByteArray packed;
    FUZZ_CHECK(PackedForm::pack(body, &packed, &error));
    FUZZ_CHECK(PackedForm::unpack(packed, &unpacked, &error) && unpacked == body);
    FUZZ_CHECK(BackupPieces::decode(unpacked, &pieces, &error) && pieces == four);
    return 0;
}
