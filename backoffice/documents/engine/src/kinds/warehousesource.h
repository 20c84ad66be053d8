#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents::kinds {

// The sources a new warehouse document (receipt or return-out, delivery or return-in) may take
// over: an approved, unfinished, unstopped, unreversed order (type 1) or return (type 2) of its
// partner and store. What its window's picker offers, its save and approval accept.
struct OfferedSource {
    const char *orderTable = nullptr, *returnTable = nullptr;      // JHOrder, JHReOrder
    const char *partnerField = nullptr;                  // SupplierNo
    const char *partnerCaption = nullptr;                // 供应商
    const char *orderCaption = nullptr, *returnCaption = nullptr;  // 进货订单, 进货退回单
    const char *verb = nullptr;                          // 入库
};

// The picker's condition for the header's partner and store (each when given), values quoted by
// the one literal routine; columns of the source as "a.".
QString offeredSourceCondition(const Dataset &header, const QString &partnerField);

// The first way the document's source (BillOrderNo) is not one the picker of its type would
// offer; none for a typed document or one of no known type.
Invalid checkOfferedSource(const Document &d, const OfferedSource &rule);

// An order's prepayment (OrderPreAmt) travels with the first document taken over from it only:
// one that another document of the order already carries is dropped (a copy, a second take-over).
// settledOnly: it travels only with a document settled at approval (CollateType 1).
void dropUncarriedPrepay(Document &d, bool settledOnly);

} // namespace tavro::documents::kinds
