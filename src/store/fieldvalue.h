#pragma once

#include <QByteArray>
#include <QtGlobal>

// A field value read from or written to the record database, with its stored type.
class FieldValue
{
public:
    enum class Type
    {
        Null,
        Text,
        Integer,
        Real,
        Logical,
        Bytes
    };

    FieldValue() = default;
    static FieldValue text(const QByteArray &utf8) { return FieldValue(Type::Text, utf8); }
    static FieldValue bytes(const QByteArray &data) { return FieldValue(Type::Bytes, data); }
    static FieldValue integer(qint64 v)
    {
        FieldValue f(Type::Integer, {});
        f.m_integer = v;
        return f;
    }
    static FieldValue real(double v)
    {
        FieldValue f(Type::Real, {});
        f.m_real = v;
        return f;
    }
    static FieldValue logical(bool v)
    {
        FieldValue f(Type::Logical, {});
        f.m_integer = v ? 1 : 0;
        return f;
    }

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    // The text or bytes payload; empty for other types.
    const QByteArray &data() const { return m_data; }
    qint64 toInteger() const { return m_integer; }
    double toReal() const { return m_real; }
    bool toLogical() const { return m_integer != 0; }

    static const char *typeName(Type t);

    friend bool operator==(const FieldValue &a, const FieldValue &b)
    {
        return a.m_type == b.m_type && a.m_data == b.m_data && a.m_integer == b.m_integer &&
               (a.m_real == b.m_real || (a.m_real != a.m_real && b.m_real != b.m_real));
    }

private:
    FieldValue(Type t, const QByteArray &d) : m_type(t), m_data(d) {}

    Type m_type = Type::Null;
    QByteArray m_data;
    qint64 m_integer = 0;
    double m_real = 0.0;
};
