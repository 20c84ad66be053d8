/*
 * Records a change of customer ownership: for each pair of target operator and customer it sets
 * the rights and adds a KHOPChange row, with all pairs in one transaction.
 */
#include "tavro/retail/ownership.h"

#include "tavro/services/numbering.h"
#include "tavro/services/rights.h"

namespace tavro::retail {

void RecordOwnerChange(Connection &conn, const OwnerChange &change, const QString &clientNo, const OwnerTarget &target)
{
    // Only a transfer touches the right of the operator the customer comes from; a share leaves it
    // alone.
    if (change.kind == OwnerChangeKind::Transfer)
        services::SetClientOperatorRight(conn, clientNo, change.fromUserNo, true);
    services::SetClientOperatorRight(conn, clientNo, target.userNo, false);
    conn.exec(QStringLiteral("INSERT INTO KHOPChange (KHOPChangeNo, ChangeDate, ClientNo, OldOpName, NewOpName, Reasons, ChangeType) "
                             "VALUES (?, GetDate(), ?, ?, ?, ?, ?)"),
              Params{services::NextCodeInTable(conn, change.organCode, QStringLiteral("KHOPChange"), QStringLiteral("KHOPChangeNo"), 4),
                     clientNo, change.fromUserName, target.userName, change.reason,
                     change.kind == OwnerChangeKind::Share ? QStringLiteral("共享") : QStringLiteral("转移")});
}

void ChangeClientOwners(Connection &conn, const OwnerChange &change, const QStringList &clientNos, const QList<OwnerTarget> &targets)
{
    // Three customers and two targets make six calls before the single commit, so an exception in
    // any of them leaves the whole change uncommitted.
    Transaction t(conn);
    for (const OwnerTarget &target : targets)
        for (const QString &clientNo : clientNos)
            RecordOwnerChange(conn, change, clientNo, target);
    t.commit();
}

} // namespace tavro::retail
