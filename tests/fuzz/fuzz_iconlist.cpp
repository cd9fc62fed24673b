// The icon-list file reader and the picture extraction from the large list's bytes (LargeListCache,
// which comes from a file on disk or a restored backup).
#include "fuzzcheck.h"

#include "store/iconlist.h"
#include "store/iconlists.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    IconListSnapshot snapshot;
    IconList::Layout layout;
    const bool parsed = IconList::parse(bytes, &snapshot);
    FUZZ_CHECK(parsed == IconList::parseLayout(bytes, &layout));
    IconList list;
    FUZZ_CHECK(list.readWithHeader(bytes) == parsed);
    if (!parsed) {
        FUZZ_CHECK(list.count() == 0 && !list.isValid());
        return 0;
    }
    FUZZ_CHECK(snapshot.pngs.size() == layout.pngs.size());
    FUZZ_CHECK(snapshot.size.width() > 0 && snapshot.size.width() <= IconList::MaxImageSide);
    // What was read is written back to the same body.
    IconListSnapshot again;
    FUZZ_CHECK(IconList::parse(IconList::writeWithHeader(snapshot), &again));
    FUZZ_CHECK(again.size == snapshot.size && again.pngs == snapshot.pngs);
    // Decoding goes through Qt's image readers; a few slots are enough to reach them.
    const QByteArray cache = "MITL" + bytes.mid(4);
    for (int i = 0; i < qMin(3, int(layout.pngs.size())); ++i) {
        const QImage image = list.image(i);
        FUZZ_CHECK(image.isNull() || image.size() == snapshot.size);
        IconLists::extractPicture(cache, i);
    }
    IconLists::extractPicture(cache, -1);
    IconLists::extractPicture(cache, int(layout.pngs.size()));
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Picture scaling and PNG encoding need a QGuiApplication on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}
