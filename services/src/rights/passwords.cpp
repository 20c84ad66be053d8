#include "tavro/services/passwords.h"

#include "tavro/platform/dberror.h"

namespace tavro::services {

namespace {

QString storedPasswordOf(const Dataset &rows)
{
    return rows.isNull(QStringLiteral("Password")) ? QString() : rows.text(QStringLiteral("Password"));
}

} // namespace

QString TypedPassword(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    return trimmed.isEmpty() ? typed : trimmed;
}

void SetOperatorPassword(Connection &conn, const QString &userNo, const QString &password)
{
    const int rows = conn.exec(QStringLiteral("UPDATE JBUser SET Password=? WHERE UserNo=?"),
                               Params{HashOperatorPassword(TypedPassword(password)), userNo});
    if (rows == 0)
        throw DbError(QStringLiteral("操作员“%1”不存在！").arg(userNo));
}

bool CheckOperatorPassword(Connection &conn, const QString &userNo, const QString &password)
{
    const Dataset rows = conn.query(QStringLiteral("SELECT Password FROM JBUser WHERE UserNo=?"), Params{userNo});
    return !rows.isEmpty() && VerifyOperatorPassword(storedPasswordOf(rows), TypedPassword(password));
}

Dataset OperatorsNamed(Connection &conn, const QString &userName, OperatorScope scope)
{
    const QString condition = scope == OperatorScope::Active ? QStringLiteral("StopFlag=0") : QStringLiteral("SystemFlag=1");
    return conn.query(QStringLiteral("SELECT UserNo, UserCode, UserName, Password, StopFlag, SystemFlag FROM JBUser WHERE ")
                          + condition + QStringLiteral(" AND UserName=? ORDER BY UserNo"),
                      Params{userName});
}

bool LocateOperatorByPassword(Connection &conn, Dataset &rows, const QString &typed)
{
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString stored = storedPasswordOf(rows);
        if (!VerifyOperatorPassword(stored, typed))
            continue;
        if (!stored.isEmpty() && !IsHashedOperatorPassword(stored)) {
            try {
                SetOperatorPassword(conn, rows.text(QStringLiteral("UserNo")), typed);
            } catch (const DbError &) {
            }
        }
        return true;
    }
    return false;
}

} // namespace tavro::services
