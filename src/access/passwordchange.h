#pragma once

#include <QByteArray>
#include <QString>

class RecordDatabase;
struct SessionState;

// Changing the collection's password from the settings panel: the checks in their fixed order, then
// the change itself. Plain logic, so the panel only moves texts between its boxes and this code.
namespace PasswordChange {

// What the three boxes hold. The copies are wiped when the request ends.
struct Request
{
    Request() = default;
    Request(const QByteArray &inUse, const QByteArray &newPw, const QByteArray &confirmation);
    ~Request();
    Request(const Request &) = delete;
    Request &operator=(const Request &) = delete;

    QByteArray current;      // "现用密码": must equal the password in force (empty when unprotected)
    QByteArray newPassword;  // "新密码": the empty text removes the protection
    QByteArray confirmation; // "确认新密码"
};

enum class Outcome
{
    Accepted,        // every check passed; the change may run
    PickupPending,   // entries are held in the pick-up popup
    WrongCurrent,    // the password in use was typed wrong
    ConfirmMismatch, // the two new boxes differ
    Failed,          // the database refused the change
    Changed,         // the new password is in force
};

// The checks, in order: pick-up first, then the password in use, then the confirmation.
// Passwords compare as exact bytes: case and spaces matter.
Outcome check(const SessionState &state, const Request &request);

// Checks and, if accepted, sets the new password on the open collection database in one transaction.
// On Changed, state.CurrentPassword holds the new password; on any other outcome neither the database
// nor the state has changed. On Failed, *error (if given) holds the database's reason; on Changed it
// is empty unless the old values could not yet be cleared from the file, which the database then
// does when it is closed (the new password is in force all the same).
Outcome apply(SessionState &state, RecordDatabase &db, const Request &request, QString *error = nullptr);

// The text the message line shows for an outcome; empty for Accepted. Changed gives "正在更改,请稍候...",
// which the panel shows while the change runs, since deriving the key and re-sealing every record
// takes a noticeable time.
QString message(Outcome outcome);

// Overwrites a byte array's own buffer before dropping it (a shared buffer is only released, since
// another holder still needs its bytes).
void wipe(QByteArray &secret);

} // namespace PasswordChange
