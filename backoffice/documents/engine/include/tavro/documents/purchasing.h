#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents {

// The warehouse purchase document ("采购入库单", CKJHCheck): a receipt (InOutTypeNo 1, "进货收货")
// or a return-out (2, "进货退回"). Its stock, payable and approval stamp are posted by the stock
// and payables procedures; "结款" (CollateType 1) settles it at approval with a payment of
// PatchAmount, ThisAdjAmount written off.
const DocumentKind &warehousePurchaseKind();

// Take-over of a source document into a new warehouse purchase document: the header's supplier,
// store, department and salesman, BillOrderNo and memo, and one line per open source line with
// its open colour x size rows (quantity less what earlier documents carried out). The lines and
// colour x size rows shown before are replaced. Refused ("单据不是新增单据，不能选单号") unless
// the document is new; false when there is no such source document.
// From an approved purchase order: the order's prepayment goes to OrderPreAmt unless another
// receipt of the order already carries it; lines are valued at cost = the order price.
bool FillFromSourceOrder(Document &d, const QString &orderNo);
// From an approved purchase return: no prepayment; lines at the goods' cost price.
bool FillFromReturnOrder(Document &d, const QString &returnNo);

// The condition of the source pickers for a new warehouse purchase document: approved, open,
// unstopped and unreversed sources of the header's supplier and store (when given). Values are
// quoted by the one literal routine.
QString SourcePickerCondition(const Document &d);

// True when a supplier payment other than the document's own settlement collates it.
bool IsCollatedByPayment(const Session &s, const QString &orderNo);

} // namespace tavro::documents
