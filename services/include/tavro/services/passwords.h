#pragma once

#include "tavro/platform/connection.h"
#include "tavro/platform/secretcolumns.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/passwordhash.h"

#include <QString>

namespace tavro::services {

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
