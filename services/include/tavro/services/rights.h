#pragma once

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QString>
#include <QStringList>

namespace tavro::services {

// Rights of the back-office operators (JBUser, XTModule, XTSysRight, XTOPRight) and the client
// ownership tokens of JBClient.OperatorRight, read on the connection given. Every check runs one
// query when asked, so a change by the administrator counts at the next check. Values are bound;
// database errors reach the caller.

// Pseudo-modules: rows of XTModule that are no form; any right on one grants its permission.
inline const QString CostPriceViewModule = QStringLiteral("CostPriceView");
inline const QString BuyPriceViewModule = QStringLiteral("BPriceView");
inline const QString SeeShopMoneyModule = QStringLiteral("SeeShopMoney");
inline const QString SeeMonthMoneyModule = QStringLiteral("SeeMonthMoney");

// ---- operators
// True when the operator (by code, name or number) exists with SystemFlag=1.
bool IsAdminByCode(Connection &conn, const QString &userCode);
bool IsAdminByName(Connection &conn, const QString &userName);
bool IsAdminByNo(Connection &conn, const QString &userNo);
// True when an operator with that code has exactly that password.
bool CheckUserPassword(Connection &conn, const QString &userCode, const QString &password);

// Only an administrator changes an administrator, or makes one: refused (DbError Kind::Refused,
// "对不起，只有系统管理员才能修改系统管理员！") when actorUserNo is no administrator and the stored
// operator userNo is one, or makesAdministrator. Every writer of operator rows asks it inside its
// transaction, so that no window, import or later path walks round it.
void RequireMayChangeOperator(Connection &conn, const QString &actorUserNo, const QString &userNo, bool makesAdministrator);
// Writes the new and changed operator rows of rows (JBUser's columns) for actorUserNo, each
// checked by RequireMayChangeOperator first, in the caller's transaction (a savepoint). Operators
// are deleted one by one through DeleteOperator: pending deletes are refused.
void SaveOperatorRows(Connection &conn, const QString &actorUserNo, Dataset &rows);
// Deletes the operator and his rights in the caller's transaction. An administrator is refused
// with "系统默认，不能删除" (so the last one always stays).
void DeleteOperator(Connection &conn, const QString &userNo);

// ---- modules
// ModuleName of the module's XTModule row with IsMain=1; empty when there is none.
QString GetMainModuleName(Connection &conn, const QString &moduleNo);
// True when XTModule has any row for the module: only such a module has rights of its own.
bool IsModuleRegistered(Connection &conn, const QString &moduleNo);

// ---- rights of an operator on a module
// True for an administrator (that operator's SystemFlag), otherwise when the operator holds the
// right named rightName (XTSysRight.AsRightName) on the module.
bool HasRight(Connection &conn, const QString &userNo, const QString &moduleNo, const QString &rightName);
// Any right of the operator on the module (pseudo-modules); administrators always.
bool HasModuleRight(Connection &conn, const QString &userNo, const QString &moduleNo);
// The same for a session's operator: administrator by userCode, else the rights of userNo (none
// when userNo is empty).
bool SessionHasModuleRight(Connection &conn, const QString &userCode, const QString &userNo, const QString &moduleNo);
// The view right (a right type with SysFlag=1) of the operator on the module; rows only, the
// administrator check is the caller's.
bool HasViewRight(Connection &conn, const QString &userNo, const QString &moduleNo);
// AsRightName of every operation right (SysFlag not 1) the operator holds on the module.
QStringList OperationRights(Connection &conn, const QString &userNo, const QString &moduleNo);

// ---- client ownership: JBClient.OperatorRight holds "P" + UserNo + "P" per owner, no separator.
// Null: the client belongs to nobody and everybody sees it; empty: administrators only.
// The token of an operator.
QString ClientOwnerToken(const QString &userNo);
// Grants (appending the token once) or revokes (removing it) the operator's ownership of the client.
void SetClientOperatorRight(Connection &conn, const QString &clientNo, const QString &userNo, bool revoke);
// Row condition on client tables for the operator: " 1=1 " for an administrator (by userCode);
// otherwise clients without owner or owned by userNo. With doubledQuotes every quote is doubled,
// for a condition that itself travels inside a quoted SQL string.
QString ClientVisibilityFilter(Connection &conn, const QString &userNo, const QString &userCode, bool doubledQuotes = false);

} // namespace tavro::services
