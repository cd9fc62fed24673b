#include "support/testcollection.h"

#include "store/initialdata.h"
#include "store/recordlists.h"

TestCollection::TestCollection()
{
    m_valid = m_dir.isValid() && createInitialDataFolder(folder().dir(), &m_error);
}

TestCollection::~TestCollection()
{
    close();
}

RecordDatabase &TestCollection::db()
{
    if (!m_db.isOpen() && !m_db.open(folder().collectionPath()))
        qFatal("%s", qPrintable(m_db.errorString()));
    return m_db;
}

void TestCollection::close()
{
    m_db.close();
}

QByteArray TestCollection::pathTo(int holder)
{
    if (holder == 1)
        return "1@";
    return text(holder, "e") + QByteArray::number(holder) + '@';
}

int TestCollection::addRecord(int parent, const QByteArray &title, const QByteArray &address, int image)
{
    RecordDatabase &d = db();
    const int n = d.addBlank();
    d.write(n, "a", FieldValue::text(title));
    d.write(n, "j", FieldValue::integer(image));
    d.write(n, "g", FieldValue::integer(parent));
    if (image != 0)
        d.write(n, "b", FieldValue::text(address));
    if (parent == 2) {
        d.write(2, "b", FieldValue::text(RecordLists::uPrepend(text(2, "b"), n)));
    } else {
        d.write(n, "e", FieldValue::text(pathTo(parent)));
        d.write(parent, "b", FieldValue::text(RecordLists::uAppend(text(parent, "b"), {n})));
    }
    return n;
}

int TestCollection::addCategory(int parent, const QByteArray &name)
{
    const int n = addRecord(parent, name, {}, 0);
    setText(n, "b", "u");
    return n;
}

int TestCollection::addBookmark(int parent, const QByteArray &title, const QByteArray &address, int image)
{
    return addRecord(parent, title, address, image);
}

QList<int> TestCollection::addBookmarks(int parent, int count, const QByteArray &prefix, int firstImage)
{
    RecordDatabase &d = db();
    RecordDatabase::Transaction transaction(d);
    QList<int> numbers;
    const QByteArray e = pathTo(parent);
    for (int i = 1; i <= count; ++i) {
        const int n = d.addBlank();
        d.write(n, "a", FieldValue::text(prefix + ' ' + QByteArray::number(i)));
        d.write(n, "b", FieldValue::text("http://example.com/" + QByteArray::number(n)));
        d.write(n, "j", FieldValue::integer(firstImage > 1 ? firstImage + i - 1 : 1));
        d.write(n, "g", FieldValue::integer(parent));
        d.write(n, "e", FieldValue::text(e));
        numbers.append(n);
    }
    d.write(parent, "b", FieldValue::text(RecordLists::uAppend(text(parent, "b"), numbers)));
    transaction.commit();
    return numbers;
}

void TestCollection::setInt(int n, const char *field, qint64 value)
{
    db().write(n, field, FieldValue::integer(value));
}

void TestCollection::setBool(int n, const char *field, bool value)
{
    db().write(n, field, FieldValue::logical(value));
}

void TestCollection::setText(int n, const char *field, const QByteArray &value)
{
    db().write(n, field, FieldValue::text(value));
}

QByteArray TestCollection::text(int n, const char *field)
{
    return db().read(n, field).data();
}

qint64 TestCollection::integer(int n, const char *field)
{
    return db().read(n, field).toInteger();
}
