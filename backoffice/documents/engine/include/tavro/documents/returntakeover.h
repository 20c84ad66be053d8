#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents {

// Take-over of an approved order into a new return of the same side (purchase order into a
// purchase return, sales order into a sales return): the order's partner, store, department,
// salesman, discount and tax rate, ReturnOrderNo and memo, and one line per order line whose
// goods were received (delivered), proposing what was received and not yet returned (per colour x
// size the received quantity), linked through RelateOrderNo / OrderSerialNo. The lines shown
// before are replaced. Refused ("单据不是新增单据，不能选单号") unless the document is new.
enum class ReturnTakeOver { NoSuchOrder, NothingReceived, Filled };
ReturnTakeOver FillReturnFromOrder(Document &d, const QString &orderNo);
// The condition of the order picker of a new return: approved, unstopped and unreversed orders
// (finished ones too) of the header's partner and store when given.
QString ReturnSourceCondition(const Document &d);

} // namespace tavro::documents
