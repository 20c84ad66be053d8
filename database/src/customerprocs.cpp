#include "tavro/database/customers.h"

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/procedures.h"

namespace tavro::db {

namespace {

// P_MoveShareClient (@Where): the customers the condition selects (aliases a customer, b client
// type, d level, e source, f status), each with SelectFlag 0 for the wizard to tick. The condition
// is composed by the caller from quoted values only.
void moveShareClient(Connection &conn, ProcedureCall &call)
{
    const QString where = call.argText(0).trimmed().isEmpty() ? QStringLiteral("1=1") : call.argText(0);
    call.rows = std::make_shared<Dataset>(conn.query(
        QStringLiteral("SELECT 0 AS SelectFlag, a.ClientNo, a.ClientCode, a.ClientName, b.TypeName, d.LevelName, k.ClientKindName, "
                       "e.KHSoureceName, f.KHStatusNAme, c.CreaditNAme, i.IndustryName, a.Demand "
                       "FROM JBClient a LEFT JOIN JBClientType b ON b.TypeNo=a.TypeNo "
                       "LEFT JOIN JBClientLevel d ON d.ClientLevelNo=a.ClientLevelNo "
                       "LEFT JOIN KHBSourece e ON e.KHSoureceNo=a.KHSoureceNo LEFT JOIN KHBStatus f ON f.KHStatusNo=a.KHStatusNo "
                       "LEFT JOIN KHBCreditLevel c ON c.CreditNo=a.CreditNo LEFT JOIN KHBClientKind k ON k.ClientKindNo=a.ClientKindNo "
                       "LEFT JOIN KHBIndustry i ON i.IndustryNo=a.IndustryNo WHERE ")
        + where + QStringLiteral(" ORDER BY a.ClientCode")));
}

} // namespace

void registerCustomerProcedures()
{
    procedures::add(QStringLiteral("P_MoveShareClient"), moveShareClient);
}

} // namespace tavro::db
