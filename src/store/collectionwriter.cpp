#include "store/collectionwriter.h"

#include "store/recorddatabase.h"

namespace {

bool isText(Field f)
{
    return f <= Field::f;
}

bool isLogical(Field f)
{
    return f >= Field::m;
}

QByteArray *textMember(EntryRecord &r, Field f)
{
    switch (f) {
    case Field::a: return &r.a;
    case Field::b: return &r.b;
    case Field::c: return &r.c;
    case Field::d: return &r.d;
    case Field::e: return &r.e;
    case Field::f: return &r.f;
    default: return nullptr;
    }
}

qint32 *intMember(EntryRecord &r, Field f)
{
    switch (f) {
    case Field::g: return &r.g;
    case Field::h: return &r.h;
    case Field::i: return &r.i;
    case Field::j: return &r.j;
    case Field::k: return &r.k;
    default: return nullptr;
    }
}

bool *boolMember(EntryRecord &r, Field f)
{
    switch (f) {
    case Field::m: return &r.m;
    case Field::n: return &r.n;
    case Field::o: return &r.o;
    default: return nullptr;
    }
}

} // namespace

CollectionWriter::CollectionWriter(RecordDatabase &db, EntryTable &table) : m_db(db), m_table(table) {}

QByteArray CollectionWriter::name(Field field)
{
    static const char letters[] = "abcdefghijkmno";
    return QByteArray(1, letters[int(field)]);
}

bool CollectionWriter::check(int n, Field field, const char *kind)
{
    if (!m_table.contains(n)) {
        m_error = QStringLiteral("record %1 does not exist").arg(n);
        return false;
    }
    const bool ok = (qstrcmp(kind, "text") == 0 && isText(field)) ||
                    (qstrcmp(kind, "logical") == 0 && isLogical(field)) ||
                    (qstrcmp(kind, "integer") == 0 && !isText(field) && !isLogical(field));
    if (!ok)
        m_error = QStringLiteral("field %1 does not hold a %2 value")
                      .arg(QString::fromLatin1(name(field)), QString::fromLatin1(kind));
    return ok;
}

bool CollectionWriter::setText(int n, Field field, const QByteArray &value)
{
    if (!check(n, field, "text"))
        return false;
    if (!m_db.write(n, name(field), FieldValue::text(value))) {
        m_error = m_db.errorString();
        return false;
    }
    *textMember(m_table.mutableAt(n), field) = value;
    return true;
}

bool CollectionWriter::setInt(int n, Field field, qint32 value)
{
    if (!check(n, field, "integer"))
        return false;
    if (!m_db.write(n, name(field), FieldValue::integer(value))) {
        m_error = m_db.errorString();
        return false;
    }
    *intMember(m_table.mutableAt(n), field) = value;
    return true;
}

bool CollectionWriter::setBool(int n, Field field, bool value)
{
    if (!check(n, field, "logical"))
        return false;
    if (!m_db.write(n, name(field), FieldValue::logical(value))) {
        m_error = m_db.errorString();
        return false;
    }
    *boolMember(m_table.mutableAt(n), field) = value;
    return true;
}

void CollectionWriter::setIntInMemory(int n, Field field, qint32 value)
{
    if (m_table.contains(n) && intMember(m_table.mutableAt(n), field))
        *intMember(m_table.mutableAt(n), field) = value;
}

int CollectionWriter::appendBlank()
{
    const int n = m_db.addBlank();
    if (n == 0) {
        m_error = m_db.errorString();
        return 0;
    }
    EntryRecord blank;
    blank.number = n;
    m_table.m_records.push_back(blank);
    return n;
}

void CollectionWriter::resetTable(EntryTable &&table)
{
    m_table = std::move(table);
}
