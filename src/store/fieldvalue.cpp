#include "store/fieldvalue.h"

const char *FieldValue::typeName(Type t)
{
    switch (t) {
    case Type::Null:
        return "null";
    case Type::Text:
        return "text";
    case Type::Integer:
        return "integer";
    case Type::Real:
        return "real";
    case Type::Logical:
        return "logical";
    case Type::Bytes:
        return "bytes";
    }
    return "unknown";
}
