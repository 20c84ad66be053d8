/*
 * Answers questions about administrators, module rights and client visibility by forwarding them
 * to the services layer on the main connection, which db() supplies. On top of that it decides
 * which price columns the logged-in operator may see. HiddenPriceFields makes that decision from
 * the cost and buy-price rights, ApplyPriceViews turns it into grid column formats, and
 * WithholdPriceFields passes it to a dataset.
 */
#include "tavro/core/rights.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/gridlayout.h"
#include "tavro/core/loginstate.h"
#include "tavro/database/accountdb.h"
#include "tavro/widgets/datagrid.h"

namespace tavro::core {

namespace {

Connection &db()
{
    return DMFM().PADOConnetion1;
}

} // namespace

bool IsAdminByCode(const QString &userCode)
{
    return services::IsAdminByCode(db(), userCode);
}

bool IsAdminByName(const QString &userName)
{
    return services::IsAdminByName(db(), userName);
}

bool IsAdminByNo(const QString &userNo)
{
    return services::IsAdminByNo(db(), userNo);
}

bool CheckUserPassword(const QString &userCode, const QString &password)
{
    return services::CheckUserPassword(db(), userCode, password);
}

// The name is overwritten even when the lookup fails: it is then empty and the result is false.
bool GetMainModuleName(const QString &moduleNo, QString &name)
{
    name = services::GetMainModuleName(db(), moduleNo);
    return !name.isEmpty();
}

QString GetMainModuleName(const QString &moduleNo)
{
    return services::GetMainModuleName(db(), moduleNo);
}

bool IsModuleRegistered(const QString &moduleNo)
{
    return services::IsModuleRegistered(db(), moduleNo);
}

bool HasRight(const QString &userNo, const QString &moduleNo, const QString &rightName)
{
    return services::HasRight(db(), userNo, moduleNo, rightName);
}

bool HasModuleRight(const QString &userNo, const QString &moduleNo)
{
    return services::HasModuleRight(db(), userNo, moduleNo);
}

// Asks for the logged-in operator rather than a given one, reading code and number from the login
// state at each call, so a new login takes effect at once.
bool HasModuleRight(const QString &moduleNo)
{
    const LoginState &login = Login();
    return services::SessionHasModuleRight(db(), login.CurrentUserCode, login.CurrentUserNo, moduleNo);
}

bool HasViewRight(const QString &userNo, const QString &moduleNo)
{
    return services::HasViewRight(db(), userNo, moduleNo);
}

QStringList OperationRights(const QString &userNo, const QString &moduleNo)
{
    return services::OperationRights(db(), userNo, moduleNo);
}

QString PriceViewFormat(const QString &pseudoModule)
{
    return HasModuleRight(pseudoModule) ? PriceShownFormat : PriceMaskedFormat;
}

// A field with its own figure format keeps it; PriceShownFormat is only the fallback when
// FigureFormat has none.
QString ShownPriceFormat(const QString &field)
{
    const QString kind = FigureFormat(field);
    return kind.isEmpty() ? PriceShownFormat : kind;
}

void ApplyCostPriceView(DataGrid &grid, const QString &field1, const QString &field2, const QString &field3)
{
    ApplyPriceViews(grid, {field1, field2, field3}, {});
}

void ApplyBuyPriceView(DataGrid &grid, const QString &field1, const QString &field2, const QString &field3)
{
    ApplyPriceViews(grid, {}, {field1, field2, field3});
}

// Example: without the cost right, cost fields "Cost", "cost" and "" give just "Cost", as blanks
// and repeats in another case are dropped. A field in both lists is hidden as soon as one of the
// two rights is missing.
QStringList HiddenPriceFields(const QStringList &costFields, const QStringList &buyPriceFields)
{
    QStringList hidden;
    for (const auto &[fields, pseudoModule] : {std::pair{&costFields, CostPriceViewModule}, std::pair{&buyPriceFields, BuyPriceViewModule}}) {
        // The empty test comes first to spare the rights lookup when a caller, such as
        // ApplyCostPriceView, passes only one kind of field.
        if (fields->isEmpty() || HasModuleRight(pseudoModule))
            continue;
        for (const QString &f : *fields)
            if (!f.isEmpty() && !hidden.contains(f, Qt::CaseInsensitive))
                hidden << f;
    }
    return hidden;
}

void ApplyPriceViews(DataGrid &grid, const QStringList &costFields, const QStringList &buyPriceFields)
{
    const QStringList hidden = HiddenPriceFields(costFields, buyPriceFields);
    // Visible columns get a format too, so a grid masked earlier shows its prices again once the
    // right is there.
    for (const QString &f : costFields + buyPriceFields)
        if (!f.isEmpty())
            grid.setColumnFormat(f, hidden.contains(f, Qt::CaseInsensitive) ? PriceMaskedFormat : ShownPriceFormat(f));
}

void WithholdPriceFields(Dataset &ds, const QStringList &costFields, const QStringList &buyPriceFields)
{
    ds.withhold(HiddenPriceFields(costFields, buyPriceFields));
}

void WithholdModulePrices(Dataset &ds, const QString &moduleNo)
{
    // A module without shipped price columns leaves the dataset untouched.
    if (const db::PriceColumns priced = db::shippedPriceColumns(moduleNo); !priced.isEmpty())
        WithholdPriceFields(ds, priced.cost, priced.buyPrice);
}

void SetClientOperatorRight(const QString &clientNo, const QString &userNo, bool revoke)
{
    services::SetClientOperatorRight(db(), clientNo, userNo, revoke);
}

void ClientVisibilityFilter(const QString &userNo, const QString &userCode, bool doubledQuotes, QString &condition)
{
    condition = services::ClientVisibilityFilter(db(), userNo, userCode, doubledQuotes);
}

QString ClientVisibilityFilter(const QString &userNo, const QString &userCode, bool doubledQuotes)
{
    return services::ClientVisibilityFilter(db(), userNo, userCode, doubledQuotes);
}

} // namespace tavro::core
