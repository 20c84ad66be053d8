#pragma once

#include "tavro/platform/connection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavro::retail {

// Customers change owners by share (the targets are added) or transfer (the source operator's
// token goes, the targets' come). Every customer x target writes one row of KHOPChange.
enum class OwnerChangeKind { Share = 1, Transfer = 2 };

struct OwnerTarget {
    QString userNo, userName;
};

struct OwnerChange {
    OwnerChangeKind kind = OwnerChangeKind::Share;
    QString organCode;                 // prefix of the log keys
    QString fromUserNo, fromUserName;  // the operator the customers are taken from (share: the one sharing)
    QString reason;
};

// One customer to one operator: revoke the source's token (transfer only), grant the target's,
// log the change with the server's time. Runs in the caller's transaction.
void RecordOwnerChange(Connection &conn, const OwnerChange &change, const QString &clientNo, const OwnerTarget &target);

// The finish step of both wizards: for each target in order, each customer in order, in one
// transaction; a failure leaves no token and no log row of the run.
void ChangeClientOwners(Connection &conn, const OwnerChange &change, const QStringList &clientNos, const QList<OwnerTarget> &targets);

} // namespace tavro::retail
