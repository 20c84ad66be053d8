#pragma once

#include "tavro/platform/dataset.h"
#include "tavro/services/rights.h"

#include <QString>
#include <QStringList>

namespace tavro {
class DataGrid;
}

namespace tavro::core {

// Rights of the back-office operators and client ownership: the services library's routines
// (tavro/services/rights.h) on the shared connection, plus what needs the login state or a grid.

using services::BuyPriceViewModule;
using services::ClientOwnerToken;
using services::CostPriceViewModule;
using services::SeeMonthMoneyModule;
using services::SeeShopMoneyModule;

// Display formats of masked and visible prices.
inline const QString PriceShownFormat = QStringLiteral("0.###");
inline const QString PriceMaskedFormat = withheldText();

// ---- operators
bool IsAdminByCode(const QString &userCode);
bool IsAdminByName(const QString &userName);
bool IsAdminByNo(const QString &userNo);
bool CheckUserPassword(const QString &userCode, const QString &password);

// ---- modules
// ModuleName of the module's XTModule row with IsMain=1; empty when there is none. The answer
// tells whether a name was found.
bool GetMainModuleName(const QString &moduleNo, QString &name);
QString GetMainModuleName(const QString &moduleNo);
bool IsModuleRegistered(const QString &moduleNo);

// ---- rights of an operator on a module (answers for the operator asked about, whoever is logged in)
bool HasRight(const QString &userNo, const QString &moduleNo, const QString &rightName);
bool HasModuleRight(const QString &userNo, const QString &moduleNo);
// The logged-in operator (administrator by CurrentUserCode, rights of CurrentUserNo).
bool HasModuleRight(const QString &moduleNo);
bool HasViewRight(const QString &userNo, const QString &moduleNo);
QStringList OperationRights(const QString &userNo, const QString &moduleNo);

// ---- prices hidden from operators without the matching pseudo-module right
// "0.###" when the logged-in operator holds any right on pseudoModule, else "******".
QString PriceViewFormat(const QString &pseudoModule);
// The format of a price field the operator may see: its figure kind's (FigureFormat), else
// PriceShownFormat.
QString ShownPriceFormat(const QString &field);
// Sets the mask, or the field's shown format, on the grid's columns of the named fields (empty
// names are skipped); the values themselves stay as they are. Display formats live with the grid here, not the dataset.
void ApplyCostPriceView(DataGrid &grid, const QString &field1, const QString &field2 = {}, const QString &field3 = {});
void ApplyBuyPriceView(DataGrid &grid, const QString &field1, const QString &field2 = {}, const QString &field3 = {});
// The one rule of cost and purchase-price figures: of the fields holding cost figures and those
// holding purchase prices, the ones the logged-in operator may not see (no CostPriceView, no
// BPriceView right).
QStringList HiddenPriceFields(const QStringList &costFields, const QStringList &buyPriceFields);
// Masks a grid's columns by that rule (the others get their shown format). Windows, pickers and
// reports pass here; what they print or export masks the same fields.
void ApplyPriceViews(DataGrid &grid, const QStringList &costFields, const QStringList &buyPriceFields);
// Withholds those fields (HiddenPriceFields) from a dataset read for the logged-in operator
// (Dataset::withhold): its grid, footer, labels, prints, exports and designer show the mask.
void WithholdPriceFields(Dataset &ds, const QStringList &costFields, const QStringList &buyPriceFields);
// The same for the cost and purchase-price columns of a shipped module (db::shippedPriceColumns).
void WithholdModulePrices(Dataset &ds, const QString &moduleNo);

// ---- client ownership
void SetClientOperatorRight(const QString &clientNo, const QString &userNo, bool revoke);
void ClientVisibilityFilter(const QString &userNo, const QString &userCode, bool doubledQuotes, QString &condition);
QString ClientVisibilityFilter(const QString &userNo, const QString &userCode, bool doubledQuotes = false);

} // namespace tavro::core
