/*
 * Answers who may do what, and guards changes to operators. Administrators are JBUser rows with
 * SystemFlag 1; for everyone else the rights rows in XTOPRight decide per module. SaveOperatorRows
 * and DeleteOperator build on the same administrator test. Client ownership is separate: each
 * client holds a text list of operator tokens, which SetClientOperatorRight edits and
 * ClientVisibilityFilter turns into an SQL condition.
 */
#include "tavro/services/rights.h"

#include "tavro/services/passwords.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/sqltext.h"

namespace tavro::services {

namespace {

bool exists(Connection &conn, const QString &sql, const Params &params)
{
    return conn.query(sql, params).rowCount() > 0;
}

// The column name is joined into the SQL as it stands, so it must be a fixed name, as in the three
// callers, and never input.
bool isAdminBy(Connection &conn, const QString &column, const QString &value)
{
    // An empty key is never an administrator, even if a JBUser row has an empty value in that
    // column.
    if (value.isEmpty())
        return false;
    return exists(conn, QStringLiteral("SELECT UserNo FROM JBUser WHERE ") + column + QStringLiteral("=? AND SystemFlag=1 LIMIT 1"),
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

} // namespace

bool IsAdminByCode(Connection &conn, const QString &userCode)
{
    return isAdminBy(conn, QStringLiteral("UserCode"), userCode);
}

bool IsAdminByName(Connection &conn, const QString &userName)
{
    return isAdminBy(conn, QStringLiteral("UserName"), userName);
}

bool IsAdminByNo(Connection &conn, const QString &userNo)
{
    return isAdminBy(conn, QStringLiteral("UserNo"), userNo);
}

void RequireMayChangeOperator(Connection &conn, const QString &actorUserNo, const QString &userNo, bool makesAdministrator)
{
    // Guards both directions: an ordinary operator can neither edit an administrator nor turn
    // someone into one.
    if ((makesAdministrator || IsAdminByNo(conn, userNo)) && !IsAdminByNo(conn, actorUserNo))
        throw DbError(QStringLiteral("对不起，只有系统管理员才能修改系统管理员！"), DbError::Kind::Refused);
}

void SaveOperatorRows(Connection &conn, const QString &actorUserNo, Dataset &rows)
{
    // Deletions must go through DeleteOperator, which refuses administrators and also clears the
    // operator's rights rows.
    if (rows.pendingDeletes() > 0)
        throw DbError(QStringLiteral("操作员只能逐个删除！"), DbError::Kind::Refused);
    // Every changed row is checked before applyChanges writes any, so one refused row means that
    // none is saved.
    Transaction t(conn);
    // The loop moves the cursor because oldValue reads the current row; the caller's position is
    // put back before the changes are applied.
    const int current = rows.recNo();
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (rows.rowStatus(r) == Dataset::RowStatus::Unchanged)
            continue;
        // The row as stored decides who it was; the values to be written, what it becomes.
        rows.moveTo(r);
        // The old UserNo is used so that editing the number can't hide whose row it is. An
        // inserted row has none, and the empty string counts as no administrator, leaving its new
        // SystemFlag to decide.
        const QString stored = rows.rowStatus(r) == Dataset::RowStatus::Inserted ? QString() : rows.oldValue(QStringLiteral("UserNo")).toString();
        RequireMayChangeOperator(conn, actorUserNo, stored, rows.value(QStringLiteral("SystemFlag")).toInt() == 1);
    }
    rows.moveTo(current);
    rows.applyChanges(conn, QStringLiteral("JBUser"), {QStringLiteral("UserNo")});
    t.commit();
}

void DeleteOperator(Connection &conn, const QString &userNo)
{
    if (IsAdminByNo(conn, userNo))
        throw DbError(QStringLiteral("系统默认，不能删除"), DbError::Kind::Refused);
    // Rights go first, so that no rights rows are left pointing to a deleted operator.
    conn.exec(QStringLiteral("DELETE FROM XTOPRight WHERE UserNo=?"), Params{userNo});
    conn.exec(QStringLiteral("DELETE FROM JBUser WHERE UserNo=?"), Params{userNo});
}

bool CheckUserPassword(Connection &conn, const QString &userCode, const QString &password)
{
    // Passwords are stored hashed: read the operator by code and compare in C++.
    const Dataset rows = conn.query(QStringLiteral("SELECT Password FROM JBUser WHERE UserCode=?"), Params{userCode});
    // The code may match more than one row, and any of them may fit the password. An unknown code
    // matches none and gives false.
    for (int i = 0; i < rows.rowCount(); ++i)
        if (VerifyOperatorPassword(rows.value(i, QStringLiteral("Password")).toString(), password))
            return true;
    return false;
}

QString GetMainModuleName(Connection &conn, const QString &moduleNo)
{
    const Dataset rows = conn.query(QStringLiteral("SELECT ModuleName FROM XTModule WHERE IsMain=1 AND ModuleNo=? LIMIT 1"),
                                    Params{moduleNo});
    return rows.isEmpty() ? QString() : rows.text(QStringLiteral("ModuleName"));
}

bool IsModuleRegistered(Connection &conn, const QString &moduleNo)
{
    return !moduleNo.isEmpty()
        && exists(conn, QStringLiteral("SELECT ModuleId FROM XTModule WHERE ModuleNo=? LIMIT 1"), Params{moduleNo});
}

bool HasRight(Connection &conn, const QString &userNo, const QString &moduleNo, const QString &rightName)
{
    // Administrators pass without needing rows in XTOPRight.
    if (IsAdminByNo(conn, userNo))
        return true;
    return exists(conn, kRightRows + QStringLiteral(" AND c.AsRightName=? LIMIT 1"), Params{userNo, moduleNo, rightName});
}

bool HasModuleRight(Connection &conn, const QString &userNo, const QString &moduleNo)
{
    if (IsAdminByNo(conn, userNo))
        return true;
    // A single rights row of whatever type is enough.
    return exists(conn, kRightRows + QStringLiteral(" LIMIT 1"), Params{userNo, moduleNo});
}

bool SessionHasModuleRight(Connection &conn, const QString &userCode, const QString &userNo, const QString &moduleNo)
{
    // Administrators are recognised by user code here, not by number, so one passes even with an
    // empty userNo.
    if (IsAdminByCode(conn, userCode))
        return true;
    return !userNo.isEmpty() && exists(conn, kRightRows + QStringLiteral(" LIMIT 1"), Params{userNo, moduleNo});
}

bool HasViewRight(Connection &conn, const QString &userNo, const QString &moduleNo)
{
    // Has no administrator shortcut, unlike HasRight: without a matching row, an administrator
    // gets false too.
    return exists(conn, kRightRows + QStringLiteral(" AND COALESCE(c.SysFlag,0)=1 LIMIT 1"), Params{userNo, moduleNo});
}

QStringList OperationRights(Connection &conn, const QString &userNo, const QString &moduleNo)
{
    // The complement of HasViewRight. A right without a SysFlag, or without a matching type,
    // counts as 0 and is listed. Administrators get only the rights stored for them.
    Dataset rows = conn.query(kRightRows + QStringLiteral(" AND COALESCE(c.SysFlag,0)<>1"), Params{userNo, moduleNo});
    QStringList names;
    for (rows.first(); !rows.eof(); rows.next())
        names << rows.text(QStringLiteral("AsRightName"));
    return names;
}

QString ClientOwnerToken(const QString &userNo)
{
    // The P on both sides keeps numbers apart: the list P12P contains P12P but not P1P, so
    // operator 1 is not found in operator 12's entry.
    return QLatin1Char('P') + userNo + QLatin1Char('P');
}

void SetClientOperatorRight(Connection &conn, const QString &clientNo, const QString &userNo, bool revoke)
{
    const QString token = ClientOwnerToken(userNo);
    if (revoke) {
        // The token of the operator named, never that of whoever is logged in.
        conn.exec(QStringLiteral("UPDATE JBClient SET OperatorRight=REPLACE(OperatorRight,?,'') "
                                 "WHERE ClientNo=? AND COALESCE(OperatorRight,'') LIKE ? ESCAPE '\\'"),
                  Params{token, clientNo, containsPattern(token)});
    } else {
        // The NOT LIKE test makes a repeated grant harmless, since the token is added only when it
        // is not yet in the list.
        conn.exec(QStringLiteral("UPDATE JBClient SET OperatorRight=COALESCE(OperatorRight,'') || ? "
                                 "WHERE ClientNo=? AND COALESCE(OperatorRight,'') NOT LIKE ? ESCAPE '\\'"),
                  Params{token, clientNo, containsPattern(token)});
    }
}

// Returns SQL text for a WHERE clause, not parameters, so the pattern is quoted into it.
QString ClientVisibilityFilter(Connection &conn, const QString &userNo, const QString &userCode, bool doubledQuotes)
{
    if (IsAdminByCode(conn, userCode))
        return QStringLiteral(" 1=1 ");
    // Clients without owner (Null) match everybody; an emptied owner list matches nobody.
    QString condition = QStringLiteral(" (OperatorRight IS NULL OR OperatorRight LIKE ")
        + sql::quote(containsPattern(ClientOwnerToken(userNo))) + QStringLiteral(" ESCAPE '\\') ");
    // For a condition placed inside another SQL string literal: '%P7P%' becomes ''%P7P%'', and the
    // quotes around the ESCAPE character are doubled as well.
    if (doubledQuotes)
        condition.replace(QLatin1Char('\''), QStringLiteral("''"));
    return condition;
}

} // namespace tavro::services
