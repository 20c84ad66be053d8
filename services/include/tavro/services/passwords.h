#pragma once

#include "tavro/platform/connection.h"
#include "tavro/platform/secretcolumns.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/passwordhash.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace tavro::services {

// ---- passwords kept in a row's Password column: operators (JBUser), cashiers (QTCashier) and
// member cards (QTCards)
//
// One scheme in every program: the back office and the till store them through HashedSecret and
// check them here, so a password set in one program's window is accepted in the other's. An older
// plain-text password (an account set or a till's copy from before passwords were hashed) is still
// accepted once and replaced by its hash.

// Stores password (as given) hashed in table.Password of the rows keyField = key; the empty
// password stays the empty text. Returns the rows written.
int SetStoredPassword(Connection &conn, const QString &table, const QString &keyField, const QVariant &key, const QString &password);
// True when typed is the password of stored, the Password read from the row keyField = key. A
// plain-text password that matched is replaced by one hash of it in that row on each of copies (the
// account set, a till's copy of it); a copy that cannot take it is left as it is: the check itself
// succeeded.
bool CheckStoredPassword(const QList<Connection *> &copies, const QString &table, const QString &keyField, const QVariant &key,
                         const QString &stored, const QString &typed);

// ---- card passwords (QTCards.Password), as typed: the back office's card window, the till's card
// issue, its password change and its password check.

inline QString HashCardPassword(const QString &password) { return HashedSecret(QStringLiteral("QTCards"), QStringLiteral("Password"), password); }
// True when typed is the password of a card that code names: a card of that number, else one of that
// telephone, as read on read. copies as CheckStoredPassword takes them.
bool CheckCardPassword(Connection &read, const QList<Connection *> &copies, const QString &code, const QString &typed);

// ---- operator passwords (JBUser.Password)
//
// Stored through the shared password routine (tavro/platform/passwordhash.h). The empty password
// is stored as the empty text, so that an account set whose administrator never set a password
// (the state every new account set starts in) logs in with an empty password. An older plain-text
// password is still accepted and replaced by its hash at the operator's next successful login.
//
// The login pages compare the trimmed text the operator typed, so passwords are stored trimmed.

// The shared routine of tavro_platform (passwordhash.h), under the names the operator code uses.
inline QString HashOperatorPassword(const QString &password) { return HashedSecret(QStringLiteral("JBUser"), QStringLiteral("Password"), password); }
inline bool VerifyOperatorPassword(const QString &stored, const QString &typed) { return VerifyPassword(stored, typed); }
inline bool IsHashedOperatorPassword(const QString &stored) { return IsHashedPassword(stored); }

// A password as typed, its surrounding blanks dropped; a password of blanks only stays as typed,
// since it is a password and not "no password".
QString TypedPassword(const QString &typed);

// Stores the (TypedPassword) password of the operator UserNo as its hash. Throws DbError when there is
// no such operator or the write fails.
void SetOperatorPassword(Connection &conn, const QString &userNo, const QString &password);
// True when the (TypedPassword) password is that of the operator UserNo; false for an unknown operator.
bool CheckOperatorPassword(Connection &conn, const QString &userNo, const QString &password);

// Which operators a login looks among.
enum class OperatorScope {
    Active,          // StopFlag=0 (an empty StopFlag does not count as active)
    Administrators,  // SystemFlag=1, stopped or not
};
// The JBUser rows (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag) named userName in
// the scope, in UserNo order; the name is bound. Errors reach the caller.
Dataset OperatorsNamed(Connection &conn, const QString &userName, OperatorScope scope);
// Moves rows to the first row whose stored password accepts typed; false when none does. A
// plain-text password that matched is replaced by its hash on conn (a failure to do so is ignored:
// the login itself succeeded).
bool LocateOperatorByPassword(Connection &conn, Dataset &rows, const QString &typed);

} // namespace tavro::services
