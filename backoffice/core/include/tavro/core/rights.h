#pragma once

#include <QString>
#include <QStringList>

namespace tavro {
class DataGrid;
}

namespace tavro::core {

// Rights of the back-office operators (JBUser, XTModule, XTSysRight, XTOPRight) and the client
// ownership tokens of JBClient.OperatorRight, all read on the shared connection. Every check runs
// one query when asked, so a change by the administrator counts at the next check. Database
// errors reach the caller.

// Pseudo-modules: rows of XTModule that are no form; any right on one grants its permission.
inline const QString CostPriceViewModule = QStringLiteral("CostPriceView");
inline const QString BuyPriceViewModule = QStringLiteral("BPriceView");
inline const QString SeeShopMoneyModule = QStringLiteral("SeeShopMoney");
inline const QString SeeMonthMoneyModule = QStringLiteral("SeeMonthMoney");

// Display formats of masked and visible prices.
inline const QString PriceShownFormat = QStringLiteral("0.###");
inline const QString PriceMaskedFormat = QStringLiteral("******");

// ---- operators
// True when the operator (by code, name or number) exists with SystemFlag=1.
bool IsAdminByCode(const QString &userCode);
bool IsAdminByName(const QString &userName);
bool IsAdminByNo(const QString &userNo);
// True when an operator with that code has exactly that password.
bool CheckUserPassword(const QString &userCode, const QString &password);

// ---- modules
// ModuleName of the module's XTModule row with IsMain=1; empty when there is none. The answer
// tells whether a name was found.
bool GetMainModuleName(const QString &moduleNo, QString &name);
QString GetMainModuleName(const QString &moduleNo);
// True when XTModule has any row for the module: only such a module has rights of its own.
bool IsModuleRegistered(const QString &moduleNo);

// ---- rights of an operator on a module
// Answers for the operator asked about (userNo), whoever is logged in: true for an administrator
// (that operator's SystemFlag), otherwise when the operator holds the right named rightName
// (XTSysRight.AsRightName) on the module.
bool HasRight(const QString &userNo, const QString &moduleNo, const QString &rightName);
// Any right of the operator on the module (pseudo-modules); administrators always.
bool HasModuleRight(const QString &userNo, const QString &moduleNo);
// The logged-in operator (administrator by CurrentUserCode, rights of CurrentUserNo).
bool HasModuleRight(const QString &moduleNo);
// The view right (a right type with SysFlag=1) of the operator on the module; rows only, the
// administrator check is the caller's.
bool HasViewRight(const QString &userNo, const QString &moduleNo);
// AsRightName of every operation right (SysFlag not 1) the operator holds on the module.
QStringList OperationRights(const QString &userNo, const QString &moduleNo);

// ---- prices hidden from operators without the matching pseudo-module right
// "0.###" when the logged-in operator holds any right on pseudoModule, else "******".
QString PriceViewFormat(const QString &pseudoModule);
// Sets that format on the grid's columns of the named fields (empty names are skipped); the
// values themselves stay as they are. Display formats live with the grid here, not the dataset.
void ApplyCostPriceView(DataGrid &grid, const QString &field1, const QString &field2 = {}, const QString &field3 = {});
void ApplyBuyPriceView(DataGrid &grid, const QString &field1, const QString &field2 = {}, const QString &field3 = {});

// ---- client ownership: JBClient.OperatorRight holds "P" + UserNo + "P" per owner, no separator.
// Null: the client belongs to nobody and everybody sees it; empty: administrators only.
// The token of an operator.
QString ClientOwnerToken(const QString &userNo);
// Grants (appending the token once) or revokes (removing it) the operator's ownership of the client.
void SetClientOperatorRight(const QString &clientNo, const QString &userNo, bool revoke);
// Row condition on client tables for the operator: " 1=1 " for an administrator (by userCode);
// otherwise clients without owner or owned by userNo. With doubledQuotes every quote is doubled,
// for a condition that itself travels inside a quoted SQL string.
void ClientVisibilityFilter(const QString &userNo, const QString &userCode, bool doubledQuotes, QString &condition);
QString ClientVisibilityFilter(const QString &userNo, const QString &userCode, bool doubledQuotes = false);

} // namespace tavro::core
