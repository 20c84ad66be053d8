#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents {

// Take-over into a new warehouse sales document: a delivery from an approved sales order (whose
// pre-receipt travels with its first delivery only), a return-in from an approved sales return.
// Client, store, department and salesman, BillOrderNo and memo, and one line per open source line
// with its open colour x size rows, valued at the goods' cost price. The lines shown before are
// replaced; false when there is no such source. Refused ("单据不是新增单据，不能选单号") unless the
// document is new.
bool FillDeliveryFromOrder(Document &d, const QString &orderNo);
bool FillDeliveryFromReturn(Document &d, const QString &returnNo);

// The condition of the source pickers for a new warehouse sales document: approved, open,
// unstopped and unreversed orders or returns of the header's client and store (when given).
// Values are quoted by the one literal routine; save and approval refuse any other source.
QString DeliverySourcePickerCondition(const Document &d);

} // namespace tavro::documents
