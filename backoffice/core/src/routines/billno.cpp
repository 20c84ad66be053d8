/*
 * Binds the numbering routines to the running program. The wrappers supply the shared connection
 * from DMFM() and, for codes that depend on the organisation, the OrganCode of the current login,
 * so callers pass only the bill, table or field. No state is kept here.
 */
#include "tavro/core/billno.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"

namespace tavro::core {

BillNumbering LoginBillNumbering()
{
    const LoginState &login = Login();
    return BillNumbering{login.AccGetBillType, login.AccOrderNoLength, login.OrganCode};
}

QString NewBillNumber(const QString &billName, bool commit)
{
    return BillNumberer(DMFM().PADOConnetion1).next(billName, commit);
}

QString NewBillNumberSequential(const QString &billName, bool commit)
{
    return BillNumberer(DMFM().PADOConnetion1).sequential(billName, commit);
}

QString NewBillNumberDaily(const QString &billName, bool commit)
{
    return BillNumberer(DMFM().PADOConnetion1).daily(billName, commit);
}

QString NextCodeInTable(const QString &table, const QString &keyField, int width)
{
    return NextCodeInTable(DMFM().PADOConnetion1, Login().OrganCode, table, keyField, width);
}

QString NextNumericCode(const QString &table, const QString &codeField, int width)
{
    return NextNumericCode(DMFM().PADOConnetion1, table, codeField, width);
}

qint64 MaxIntInTable(const QString &table, const QString &field)
{
    return MaxIntInTable(DMFM().PADOConnetion1, table, field);
}

// Goes through the two-argument MaxIntInTable above, so it reads the shared connection too; a
// largest DownLogNo of 41 gives 42.
qint64 NextDownLogNo(const QString &table)
{
    return MaxIntInTable(table, QStringLiteral("DownLogNo")) + 1;
}

} // namespace tavro::core
