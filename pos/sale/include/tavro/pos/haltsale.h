#pragma once

// Suspended sales: the open sale put aside in the till's local file and taken up again later
// under its own number. They never reach the server.

#include "tavro/pos/sale.h"

#include <functional>

namespace tavro::pos {

// Picks one suspended sale from the list (OrderNo, OrderDate, Amount); false when closed.
using HaltSalePicker = std::function<bool(const Dataset &list, QString &orderNo)>;

// Stores the open sale in one local transaction; false after "挂单失败！原因：..." with nothing stored.
bool SaveHaltSale(const SaleEngine &sale);
// Loads a picked suspended sale into the (empty) sale under its own number, renumbering its lines,
// and removes the stored copy. The stored copy is removed before the lines are loaded, so a sale
// is never both in the till's memory and waiting in the file.
bool ResumeHaltSale(SaleEngine &sale, const HaltSalePicker &pick);
// The assistant and card of a suspended sale into the current-sale values.
void RestoreHaltSaleHeader(const QString &orderNo);
bool HasHaltSales();
// Deletes every suspended sale; false after "清除挂单失败！原因：...".
bool ClearHaltSales();

// The card values of a card row (QTCards) as card entry sets them: kind, sales type, discount
// mode and discount, holder, totals and points.
void AttachCardValues(const Dataset &card);

} // namespace tavro::pos
