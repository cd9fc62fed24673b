#include "store/collectionloader.h"

#include "store/recorddatabase.h"

#include <cmath>
#include <limits>

namespace {

// Field order as the collection database declares it.
enum Column { A, B, C, D, E, F, G, H, I, J, K, M, N, O, ColumnCount };

QString wrongType(const RecordDatabase &db, int n, const char *field, const FieldValue &v, const char *wanted)
{
    return QStringLiteral("%1: record %2, field \"%3\" holds a %4 value where a %5 value belongs")
        .arg(db.path())
        .arg(n)
        .arg(QLatin1String(field), QLatin1String(FieldValue::typeName(v.type())), QLatin1String(wanted));
}

} // namespace

bool CollectionLoader::toInt32(const FieldValue &value, qint32 *out)
{
    switch (value.type()) {
    case FieldValue::Type::Integer:
        *out = qint32(quint32(quint64(value.toInteger()) & 0xFFFFFFFFu));
        return true;
    case FieldValue::Type::Real: {
        const double t = std::trunc(value.toReal());
        if (!std::isfinite(t))
            return false;
        // Out-of-range reals keep the low 32 bits of their integer part, like a 64-bit integer would.
        if (t >= -9.2e18 && t <= 9.2e18)
            *out = qint32(quint32(quint64(qint64(t)) & 0xFFFFFFFFu));
        else
            *out = 0;
        return true;
    }
    default:
        return false;
    }
}

bool CollectionLoader::load(const RecordDatabase &db, EntryTable *table, const Progress &progress, int progressEvery)
{
    m_held.clear();
    m_error.clear();
    const QList<RecordDatabase::FieldDecl> decls = db.fields();
    static const char *names[ColumnCount] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "m", "n", "o"};
    int column[ColumnCount];
    for (int c = 0; c < ColumnCount; ++c) {
        column[c] = -1;
        for (int i = 0; i < decls.size(); ++i)
            if (decls[i].name == names[c])
                column[c] = i;
        if (column[c] < 0) {
            m_error = QStringLiteral("%1: the collection has no field \"%2\"").arg(db.path(), QLatin1String(names[c]));
            return false;
        }
    }

    const int total = db.count();
    EntryTable loaded;
    loaded.m_records.reserve(size_t(qMax(total, 0)));
    const bool ok = db.forEachRecord([&](int n, const QList<FieldValue> &v) {
        EntryRecord r;
        QByteArray *texts[] = {&r.a, &r.b, &r.c, &r.d, &r.e, &r.f};
        for (int c = A; c <= F; ++c) {
            const FieldValue &value = v[column[c]];
            if (value.type() != FieldValue::Type::Text) {
                m_error = wrongType(db, n, names[c], value, "text");
                return false;
            }
            *texts[c] = value.data();
        }
        r.number = n;
        qint32 *ints[] = {&r.g, &r.h, &r.i, &r.j, &r.k};
        for (int c = G; c <= K; ++c) {
            if (!toInt32(v[column[c]], ints[c - G])) {
                m_error = wrongType(db, n, names[c], v[column[c]], "numeric");
                return false;
            }
        }
        bool *bools[] = {&r.m, &r.n, &r.o};
        for (int c = M; c <= O; ++c) {
            const FieldValue &value = v[column[c]];
            if (value.type() != FieldValue::Type::Logical) {
                m_error = wrongType(db, n, names[c], value, "logical");
                return false;
            }
            *bools[c - M] = value.toLogical();
        }
        if (r.n)
            m_held.append(n);
        loaded.m_records.push_back(std::move(r));
        if (progress && (n % progressEvery == 0 || n == total))
            progress(n, total);
        return true;
    });
    if (!ok) {
        if (m_error.isEmpty())
            m_error = db.errorString();
        m_held.clear();
        return false;
    }
    *table = std::move(loaded);
    return true;
}
