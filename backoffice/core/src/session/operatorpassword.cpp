#include "tavro/core/operatorpassword.h"

#include "tavro/core/dmfm.h"
#include "tavro/platform/connection.h"

namespace tavro::core {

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

void SetOperatorPassword(const QString &userNo, const QString &password)
{
    Connection &conn = DMFM().PADOConnetion1;
    const int rows = conn.exec(QStringLiteral("UPDATE JBUser SET Password=? WHERE UserNo=?"),
                               Params{HashOperatorPassword(TypedPassword(password)), userNo});
    if (rows == 0)
        throw DbError(QStringLiteral("操作员“%1”不存在！").arg(userNo));
}

bool CheckOperatorPassword(const QString &userNo, const QString &password)
{
    const Dataset rows = DMFM().PADOConnetion1.query(QStringLiteral("SELECT Password FROM JBUser WHERE UserNo=?"), Params{userNo});
    return !rows.isEmpty() && VerifyOperatorPassword(storedPasswordOf(rows), TypedPassword(password));
}

Dataset OperatorsNamed(const QString &userName, OperatorScope scope)
{
    const QString condition = scope == OperatorScope::Active ? QStringLiteral("StopFlag=0") : QStringLiteral("SystemFlag=1");
    return DMFM().PADOConnetion1.query(QStringLiteral("SELECT UserNo, UserCode, UserName, Password, StopFlag, SystemFlag FROM JBUser "
                                                      "WHERE ")
                                           + condition + QStringLiteral(" AND UserName=? ORDER BY UserNo"),
                                       Params{userName});
}

bool LocateOperatorByPassword(Dataset &rows, const QString &typed)
{
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString stored = storedPasswordOf(rows);
        if (!VerifyOperatorPassword(stored, typed))
            continue;
        if (!stored.isEmpty() && !IsHashedOperatorPassword(stored)) {
            try {
                SetOperatorPassword(rows.text(QStringLiteral("UserNo")), typed);
            } catch (const DbError &) {
            }
        }
        return true;
    }
    return false;
}

} // namespace tavro::core
