#include "store/recordchecksum.h"

#include <sqlite3.h>
#include <zlib.h>

#include <cstring>

namespace RecordChecksum {

namespace {

uLong addBytes(uLong crc, const void *data, size_t size)
{
    return crc32_z(crc, static_cast<const Bytef *>(data), size);
}

uLong addNumber(uLong crc, unsigned char tag, quint64 bits)
{
    unsigned char buffer[9];
    buffer[0] = tag;
    for (int i = 0; i < 8; ++i)
        buffer[i + 1] = static_cast<unsigned char>(bits >> (8 * i));
    return addBytes(crc, buffer, sizeof buffer);
}

uLong addCell(uLong crc, sqlite3_value *cell)
{
    switch (sqlite3_value_type(cell)) {
    case SQLITE_INTEGER:
        return addNumber(crc, 'i', quint64(sqlite3_value_int64(cell)));
    case SQLITE_FLOAT: {
        // SQLite may keep a whole-valued real as an integer on disk; -0.0 would come back as 0.0.
        double v = sqlite3_value_double(cell);
        if (v == 0.0)
            v = 0.0;
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return addNumber(crc, 'r', bits);
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const unsigned char tag = sqlite3_value_type(cell) == SQLITE_TEXT ? 't' : 'b';
        const void *data = sqlite3_value_blob(cell);
        const int size = sqlite3_value_bytes(cell);
        crc = addNumber(crc, tag, quint64(size));
        return size > 0 ? addBytes(crc, data, size_t(size)) : crc;
    }
    default:
        return addNumber(crc, 'n', 0);
    }
}

void sqlFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc < 1 || sqlite3_value_type(argv[0]) != SQLITE_INTEGER) {
        sqlite3_result_error(context, "recordsum() needs the record number first", -1);
        return;
    }
    sqlite3_result_int64(context, of(sqlite3_value_int64(argv[0]), argv + 1, argc - 1));
}

} // namespace

qint64 of(qint64 n, sqlite3_value *const *cells, int count)
{
    uLong crc = addNumber(crc32_z(0, nullptr, 0), '#', quint64(n));
    for (int i = 0; i < count; ++i)
        crc = addCell(crc, cells[i]);
    return qint64(crc);
}

bool registerFunction(sqlite3 *db)
{
    // DIRECTONLY: a view or trigger in a file from outside can never call it.
    return sqlite3_create_function_v2(db, FunctionName, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                      nullptr, &sqlFunction, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace RecordChecksum
