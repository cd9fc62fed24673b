#include "access/passwordchange.h"
#include "filesizelimit.h"
#include "store/initialdata.h"
#include "store/recorddatabase.h"
#include "widgets/sessionstate.h"

#include <QTemporaryDir>
#include <QTest>

using PasswordChange::Outcome;
Q_DECLARE_METATYPE(Outcome)

namespace {

QByteArray titleOf(int n)
{
    return "Page title " + QByteArray::number(n);
}

// A collection database at path with the two fixed records and `bookmarks` more, under `password`.
bool makeCollection(const QString &path, const QByteArray &password, int bookmarks, QString *error)
{
    RecordDatabase db;
    bool ok = db.create(path, collectionFields()) && writeFixedRecords(db, error);
    if (ok) {
        RecordDatabase::Transaction transaction(db);
        for (int i = 0; ok && i < bookmarks; ++i) {
            const int n = db.addBlank();
            ok = n > 0 && db.write(n, "a", FieldValue::text(titleOf(n))) &&
                 db.write(n, "b", FieldValue::text("http://example.com/some/longer/path/" + QByteArray::number(n))) &&
                 db.write(n, "j", FieldValue::integer(1));
        }
        ok = ok && transaction.commit();
    }
    ok = ok && (password.isEmpty() || db.setPassword(password));
    if (!ok && error && error->isEmpty())
        *error = db.errorString();
    return db.close() && ok;
}

// Checks that the file opens with `password` alone (when it has one) and still holds record 3.
void verifyOpensWith(const QString &path, const QByteArray &password, const QByteArray &other)
{
    QString error;
    QCOMPARE(RecordDatabase::isProtected(path, &error), !password.isEmpty());
    RecordDatabase db;
    if (!password.isEmpty() && other != password)
        QVERIFY(!db.open(path, other));
    QVERIFY2(db.open(path, password), qPrintable(db.errorString()));
    QCOMPARE(db.read(3, "a").data(), titleOf(3));
    db.close();
}

} // namespace

class TestPasswordChange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkOrder_data();
    void checkOrder();
    void apply_data();
    void apply();
    void engineFailureKeepsOldPassword();
    void changeHeldUpByAReaderStillSucceeds();
    void closedDatabaseFails();
    void wipeSparesSharedCopies();
};

void TestPasswordChange::checkOrder_data()
{
    QTest::addColumn<bool>("pickupPending");
    QTest::addColumn<QByteArray>("inForce");
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QByteArray>("newPassword");
    QTest::addColumn<QByteArray>("confirmation");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("message");

    const QString held = QStringLiteral("拖动中不能修改密码...");
    const QString wrong = QStringLiteral("现在用密码错误");
    const QString mismatch = QStringLiteral("确认新密码错误");
    QTest::newRow("held entries refuse a valid change")
        << true << QByteArray() << QByteArray() << QByteArray("a") << QByteArray("a") << Outcome::PickupPending << held;
    QTest::newRow("held entries come before a wrong password")
        << true << QByteArray("pw") << QByteArray("x") << QByteArray("a") << QByteArray("b") << Outcome::PickupPending
        << held;
    QTest::newRow("wrong password comes before a mismatch")
        << false << QByteArray("pw") << QByteArray("x") << QByteArray("a") << QByteArray("b") << Outcome::WrongCurrent
        << wrong;
    QTest::newRow("unprotected: first box must be empty")
        << false << QByteArray() << QByteArray("pw") << QByteArray("a") << QByteArray("a") << Outcome::WrongCurrent
        << wrong;
    QTest::newRow("protected: empty first box is wrong")
        << false << QByteArray("pw") << QByteArray() << QByteArray() << QByteArray() << Outcome::WrongCurrent << wrong;
    QTest::newRow("case matters") << false << QByteArray("Secret") << QByteArray("secret") << QByteArray("a")
                                  << QByteArray("a") << Outcome::WrongCurrent << wrong;
    QTest::newRow("a trailing space matters") << false << QByteArray("pw") << QByteArray("pw ") << QByteArray("a")
                                              << QByteArray("a") << Outcome::WrongCurrent << wrong;
    QTest::newRow("confirmation differs in case") << false << QByteArray("pw") << QByteArray("pw") << QByteArray("new")
                                                  << QByteArray("New") << Outcome::ConfirmMismatch << mismatch;
    QTest::newRow("confirmation left empty") << false << QByteArray() << QByteArray() << QByteArray("new")
                                             << QByteArray() << Outcome::ConfirmMismatch << mismatch;
    QTest::newRow("protect an unprotected collection") << false << QByteArray() << QByteArray() << QByteArray("new")
                                                       << QByteArray("new") << Outcome::Accepted << QString();
    QTest::newRow("remove the protection") << false << QByteArray("pw") << QByteArray("pw") << QByteArray()
                                           << QByteArray() << Outcome::Accepted << QString();
    QTest::newRow("Chinese passwords") << false << QByteArray("旧密码") << QByteArray("旧密码") << QByteArray("新密码")
                                       << QByteArray("新密码") << Outcome::Accepted << QString();
}

void TestPasswordChange::checkOrder()
{
    QFETCH(bool, pickupPending);
    QFETCH(QByteArray, inForce);
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, newPassword);
    QFETCH(QByteArray, confirmation);
    QFETCH(Outcome, outcome);
    QFETCH(QString, message);

    SessionState state;
    state.PickupPending = pickupPending;
    state.CurrentPassword = inForce;
    const PasswordChange::Request request(current, newPassword, confirmation);
    QCOMPARE(PasswordChange::check(state, request), outcome);
    QCOMPARE(PasswordChange::message(outcome), message);
}

// apply() changes the database and CurrentPassword together, or neither.
void TestPasswordChange::apply_data()
{
    QTest::addColumn<bool>("pickupPending");
    QTest::addColumn<QByteArray>("inForce");
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QByteArray>("newPassword");
    QTest::addColumn<QByteArray>("confirmation");
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("protect") << false << QByteArray() << QByteArray() << QByteArray("new") << QByteArray("new")
                             << Outcome::Changed;
    QTest::newRow("change") << false << QByteArray("old") << QByteArray("old") << QByteArray("new") << QByteArray("new")
                            << Outcome::Changed;
    QTest::newRow("remove") << false << QByteArray("old") << QByteArray("old") << QByteArray() << QByteArray()
                            << Outcome::Changed;
    QTest::newRow("held entries") << true << QByteArray("old") << QByteArray("old") << QByteArray("new")
                                  << QByteArray("new") << Outcome::PickupPending;
    QTest::newRow("wrong password in use") << false << QByteArray("old") << QByteArray("new") << QByteArray("new")
                                           << QByteArray("new") << Outcome::WrongCurrent;
    QTest::newRow("unprotected, first box typed") << false << QByteArray() << QByteArray("new") << QByteArray("new")
                                                  << QByteArray("new") << Outcome::WrongCurrent;
    QTest::newRow("mismatch") << false << QByteArray("old") << QByteArray("old") << QByteArray("new")
                              << QByteArray("neW") << Outcome::ConfirmMismatch;
}

void TestPasswordChange::apply()
{
    QFETCH(bool, pickupPending);
    QFETCH(QByteArray, inForce);
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, newPassword);
    QFETCH(QByteArray, confirmation);
    QFETCH(Outcome, outcome);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.ud"));
    QString error;
    QVERIFY2(makeCollection(path, inForce, 3, &error), qPrintable(error));

    SessionState state;
    state.PickupPending = pickupPending;
    state.CurrentPassword = inForce;
    RecordDatabase db;
    QVERIFY2(db.open(path, inForce), qPrintable(db.errorString()));
    {
        const PasswordChange::Request request(current, newPassword, confirmation);
        QCOMPARE(PasswordChange::apply(state, db, request, &error), outcome);
    }
    // The request's copies are wiped by now; the state's own copy must survive that.
    const QByteArray expected = outcome == Outcome::Changed ? newPassword : inForce;
    QCOMPARE(state.CurrentPassword, expected);
    QVERIFY2(db.close(), qPrintable(db.errorString()));
    verifyOpensWith(path, expected, outcome == Outcome::Changed ? inForce : newPassword);
}

// A change that fails half-way (the journal cannot grow) leaves the old password in force, in the
// file and in memory, and every record readable.
void TestPasswordChange::engineFailureKeepsOldPassword()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.ud"));
    QString error;
    QVERIFY2(makeCollection(path, "old", 3000, &error), qPrintable(error));

    SessionState state;
    state.CurrentPassword = "old";
    RecordDatabase db;
    QVERIFY2(db.open(path, "old"), qPrintable(db.errorString()));
    Outcome outcome;
    {
        const FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.isActive());
        const PasswordChange::Request request("old", "new", "new");
        outcome = PasswordChange::apply(state, db, request, &error);
    }
    QCOMPARE(outcome, Outcome::Failed);
    QVERIFY(!error.isEmpty());
    QCOMPARE(state.CurrentPassword, QByteArray("old"));
    // The open database goes on with the old key.
    QCOMPARE(db.read(3000, "a").data(), titleOf(3000));
    QVERIFY2(db.close(), qPrintable(db.errorString()));
    verifyOpensWith(path, "old", "new");
}

// A reader holding the journal keeps the old values from being cleared out of the file at once. The
// change is committed all the same: it is reported as made, with a warning, and closing finishes it.
void TestPasswordChange::changeHeldUpByAReaderStillSucceeds()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.ud"));
    QString error;
    QVERIFY2(makeCollection(path, {}, 50, &error), qPrintable(error));

    SessionState state;
    RecordDatabase db;
    QVERIFY2(db.open(path), qPrintable(db.errorString()));
    RecordDatabase reader;
    QVERIFY2(reader.open(path, {}, RecordDatabase::Access::ReadOnly), qPrintable(reader.errorString()));
    Outcome outcome = Outcome::Failed;
    QVERIFY(!reader.forEachRecord([&](int, const QList<FieldValue> &) {
        const PasswordChange::Request request("", "new", "new");
        outcome = PasswordChange::apply(state, db, request, &error);
        return false; // one record is enough: the reader's snapshot is held until here
    }));
    QCOMPARE(outcome, Outcome::Changed);
    QCOMPARE(state.CurrentPassword, QByteArray("new"));
    QVERIFY2(error.contains(QLatin1String("until it is closed")), qPrintable(error));
    QVERIFY(!error.contains(QLatin1String("new\"")));
    QCOMPARE(db.read(3, "a").data(), titleOf(3));
    reader.close();

    QVERIFY2(db.close(), qPrintable(db.errorString()));
    QVERIFY(!QFile::exists(path + QLatin1String("-wal")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains(titleOf(3)));
    verifyOpensWith(path, "new", "");
}

void TestPasswordChange::closedDatabaseFails()
{
    SessionState state;
    RecordDatabase db;
    QString error;
    const PasswordChange::Request request("", "new", "new");
    QCOMPARE(PasswordChange::apply(state, db, request, &error), Outcome::Failed);
    QVERIFY(!error.isEmpty());
    QVERIFY(state.CurrentPassword.isEmpty());
}

void TestPasswordChange::wipeSparesSharedCopies()
{
    QByteArray own = QByteArray("secret").append('!');
    QByteArray shared = own;
    PasswordChange::wipe(shared);
    QVERIFY(shared.isEmpty());
    QCOMPARE(own, QByteArray("secret!"));
}

QTEST_GUILESS_MAIN(TestPasswordChange)
#include "tst_passwordchange.moc"
