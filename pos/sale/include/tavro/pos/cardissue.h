#pragma once

// Issuing a new member or stored-value card at the till: written straight to the account set
// (connected only); the tills receive it with their next download of cards.

#include "tavro/platform/dataset.h"

#include <QStringList>
#include <QVariant>

namespace tavro::pos {

// The card kinds ("优惠方式") a card may have.
QStringList CardSalesTypes();
// The card types of the account set, by name.
QStringList CardTypeNames();
// The default discount of a card type; null when the type is unknown or has none.
QVariant CardTypeDiscount(const QString &typeName);

// Writes the new card (one row of QTCards) on the server in one transaction: StopFlag 0 when
// empty, a new change number, the next internal number and the hash of password (the card's
// Password as given is not used). Raises "新增会员必须在连网下进行！" offline and
// "保存失败，已存在相同编号" when the card number is taken; nothing is written then.
void IssueCard(Dataset &card, const QString &password = QString());

} // namespace tavro::pos
