#include "store/recordchecksum.h"

#include <sqlite3.h>

// Header-only: nothing to link.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstring>
#include <vector>

namespace RecordChecksum {

namespace {

constexpr size_t NumberSize = 9; // a tag and eight bytes

unsigned char *putNumber(unsigned char *out, unsigned char tag, quint64 bits)
{
    *out++ = tag;
    for (int i = 0; i < 8; ++i)
        *out++ = static_cast<unsigned char>(bits >> (8 * i));
    return out;
}

bool hasBytes(int type)
{
    return type == SQLITE_TEXT || type == SQLITE_BLOB;
}

unsigned char *putCell(unsigned char *out, sqlite3_value *cell)
{
    switch (sqlite3_value_type(cell)) {
    case SQLITE_INTEGER:
        return putNumber(out, 'i', quint64(sqlite3_value_int64(cell)));
    case SQLITE_FLOAT: {
        // SQLite may keep a whole-valued real as an integer on disk; -0.0 would come back as 0.0.
        double v = sqlite3_value_double(cell);
        if (v == 0.0)
            v = 0.0;
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return putNumber(out, 'r', bits);
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const unsigned char tag = sqlite3_value_type(cell) == SQLITE_TEXT ? 't' : 'b';
        const void *data = sqlite3_value_blob(cell);
        const int size = sqlite3_value_bytes(cell);
        out = putNumber(out, tag, quint64(size));
        if (size > 0)
            std::memcpy(out, data, size_t(size));
        return out + size;
    }
    default:
        return putNumber(out, 'n', 0);
    }
}

void sqlFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc < 1 || sqlite3_value_type(argv[0]) != SQLITE_INTEGER) {
        sqlite3_result_error(context, "recordsum() needs the record number first", -1);
        return;
    }
    const auto *fileId = static_cast<const QByteArray *>(sqlite3_user_data(context));
    sqlite3_result_int64(context, of(*fileId, sqlite3_value_int64(argv[0]), argv + 1, argc - 1));
}

} // namespace

// The cells are laid out one after another and hashed in one call: hashing each piece alone costs
// several times the bytes' own work.
qint64 of(const QByteArray &fileId, qint64 n, sqlite3_value *const *cells, int count)
{
    size_t size = size_t(fileId.size()) + NumberSize * size_t(count + 1);
    for (int i = 0; i < count; ++i) {
        if (hasBytes(sqlite3_value_type(cells[i])))
            size += size_t(sqlite3_value_bytes(cells[i]));
    }
    thread_local std::vector<unsigned char> bytes;
    if (bytes.size() < size)
        bytes.resize(size);
    if (!fileId.isEmpty())
        std::memcpy(bytes.data(), fileId.constData(), size_t(fileId.size()));
    unsigned char *out = putNumber(bytes.data() + fileId.size(), '#', quint64(n));
    for (int i = 0; i < count; ++i)
        out = putCell(out, cells[i]);
    return qint64(XXH3_64bits(bytes.data(), size));
}

bool registerFunction(sqlite3 *db, const QByteArray *fileId)
{
    // DIRECTONLY: a view or trigger in a file from outside can never call it.
    return sqlite3_create_function_v2(db, FunctionName, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                      const_cast<QByteArray *>(fileId), &sqlFunction, nullptr, nullptr,
                                      nullptr) == SQLITE_OK;
}

} // namespace RecordChecksum
