#include "tavro/core/operatorpassword.h"
#include "tavro/core/rights.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/datagrid.h"

namespace tavro::core {

namespace {

Connection &db()
{
    return DMFM().PADOConnetion1;
}

bool exists(const QString &sql, const Params &params)
{
    return db().query(sql, params).rowCount() > 0;
}

bool isAdminBy(const QString &column, const QString &value)
{
    if (value.isEmpty())
        return false;
    return exists(QStringLiteral("SELECT UserNo FROM JBUser WHERE ") + column + QStringLiteral("=? AND SystemFlag=1 LIMIT 1"),
                  Params{value});
}

// Rights rows of an operator on a module, joined with their right types.
const QString kRightRows = QStringLiteral(
    "SELECT c.AsRightName, c.RightTypeName, c.SysFlag FROM XTOPRight a "
    "JOIN XTModule b ON a.ModuleId=b.ModuleId "
    "LEFT JOIN XTSysRight c ON a.RightTypeNo=c.RightTypeNo "
    "WHERE a.UserNo=? AND b.ModuleNo=?");

// "%token%" as a LIKE pattern (with ESCAPE '\'), so that a '_' or '%' in a user number matches
// only itself.
QString containsPattern(const QString &token)
{
    return QLatin1Char('%') + sql::escapeLike(token) + QLatin1Char('%');
}

void applyPriceView(DataGrid &grid, const QString &pseudoModule, const QStringList &fields)
{
    const QString format = PriceViewFormat(pseudoModule);
    for (const QString &f : fields) {
        if (!f.isEmpty())
            grid.setColumnFormat(f, format);
    }
}

} // namespace

bool IsAdminByCode(const QString &userCode)
{
    return isAdminBy(QStringLiteral("UserCode"), userCode);
}

bool IsAdminByName(const QString &userName)
{
    return isAdminBy(QStringLiteral("UserName"), userName);
}

bool IsAdminByNo(const QString &userNo)
{
    return isAdminBy(QStringLiteral("UserNo"), userNo);
}

bool CheckUserPassword(const QString &userCode, const QString &password)
{
    // Passwords are stored hashed: read the operator by code and compare in C++.
    const Dataset rows = db().query(QStringLiteral("SELECT Password FROM JBUser WHERE UserCode=?"), Params{userCode});
    for (int i = 0; i < rows.rowCount(); ++i)
        if (VerifyOperatorPassword(rows.value(i, QStringLiteral("Password")).toString(), password))
            return true;
    return false;
}

bool GetMainModuleName(const QString &moduleNo, QString &name)
{
    const Dataset rows = db().query(QStringLiteral("SELECT ModuleName FROM XTModule WHERE IsMain=1 AND ModuleNo=? LIMIT 1"),
                                    Params{moduleNo});
    name = rows.isEmpty() ? QString() : rows.text(QStringLiteral("ModuleName"));
    return !name.isEmpty();
}

QString GetMainModuleName(const QString &moduleNo)
{
    QString name;
    GetMainModuleName(moduleNo, name);
    return name;
}

bool IsModuleRegistered(const QString &moduleNo)
{
    return !moduleNo.isEmpty() && exists(QStringLiteral("SELECT ModuleId FROM XTModule WHERE ModuleNo=? LIMIT 1"), Params{moduleNo});
}

bool HasRight(const QString &userNo, const QString &moduleNo, const QString &rightName)
{
    if (IsAdminByNo(userNo))
        return true;
    return exists(kRightRows + QStringLiteral(" AND c.AsRightName=? LIMIT 1"), Params{userNo, moduleNo, rightName});
}

bool HasModuleRight(const QString &userNo, const QString &moduleNo)
{
    if (IsAdminByNo(userNo))
        return true;
    return exists(kRightRows + QStringLiteral(" LIMIT 1"), Params{userNo, moduleNo});
}

bool HasModuleRight(const QString &moduleNo)
{
    const LoginState &login = Login();
    if (IsAdminByCode(login.CurrentUserCode))
        return true;
    return !login.CurrentUserNo.isEmpty() && exists(kRightRows + QStringLiteral(" LIMIT 1"), Params{login.CurrentUserNo, moduleNo});
}

bool HasViewRight(const QString &userNo, const QString &moduleNo)
{
    return exists(kRightRows + QStringLiteral(" AND COALESCE(c.SysFlag,0)=1 LIMIT 1"), Params{userNo, moduleNo});
}

QStringList OperationRights(const QString &userNo, const QString &moduleNo)
{
    Dataset rows = db().query(kRightRows + QStringLiteral(" AND COALESCE(c.SysFlag,0)<>1"), Params{userNo, moduleNo});
    QStringList names;
    for (rows.first(); !rows.eof(); rows.next())
        names << rows.text(QStringLiteral("AsRightName"));
    return names;
}

QString PriceViewFormat(const QString &pseudoModule)
{
    return HasModuleRight(pseudoModule) ? PriceShownFormat : PriceMaskedFormat;
}

void ApplyCostPriceView(DataGrid &grid, const QString &field1, const QString &field2, const QString &field3)
{
    applyPriceView(grid, CostPriceViewModule, {field1, field2, field3});
}

void ApplyBuyPriceView(DataGrid &grid, const QString &field1, const QString &field2, const QString &field3)
{
    applyPriceView(grid, BuyPriceViewModule, {field1, field2, field3});
}

QString ClientOwnerToken(const QString &userNo)
{
    return QLatin1Char('P') + userNo + QLatin1Char('P');
}

void SetClientOperatorRight(const QString &clientNo, const QString &userNo, bool revoke)
{
    const QString token = ClientOwnerToken(userNo);
    if (revoke) {
        // The token of the operator named, never that of whoever is logged in.
        db().exec(QStringLiteral("UPDATE JBClient SET OperatorRight=REPLACE(OperatorRight,?,'') "
                                 "WHERE ClientNo=? AND COALESCE(OperatorRight,'') LIKE ? ESCAPE '\\'"),
                  Params{token, clientNo, containsPattern(token)});
    } else {
        db().exec(QStringLiteral("UPDATE JBClient SET OperatorRight=COALESCE(OperatorRight,'') || ? "
                                 "WHERE ClientNo=? AND COALESCE(OperatorRight,'') NOT LIKE ? ESCAPE '\\'"),
                  Params{token, clientNo, containsPattern(token)});
    }
}

void ClientVisibilityFilter(const QString &userNo, const QString &userCode, bool doubledQuotes, QString &condition)
{
    if (IsAdminByCode(userCode)) {
        condition = QStringLiteral(" 1=1 ");
        return;
    }
    // Clients without owner (Null) match everybody; an emptied owner list matches nobody.
    condition = QStringLiteral(" (OperatorRight IS NULL OR OperatorRight LIKE ") + sql::quote(containsPattern(ClientOwnerToken(userNo)))
        + QStringLiteral(" ESCAPE '\\') ");
    if (doubledQuotes)
        condition.replace(QLatin1Char('\''), QStringLiteral("''"));
}

QString ClientVisibilityFilter(const QString &userNo, const QString &userCode, bool doubledQuotes)
{
    QString condition;
    ClientVisibilityFilter(userNo, userCode, doubledQuotes, condition);
    return condition;
}

} // namespace tavro::core
