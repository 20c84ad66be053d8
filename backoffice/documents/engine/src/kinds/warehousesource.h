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

namespace tavro::documents::kinds {

// What of an order's lines and colour x size cells was received (delivered) and came back: the
// order's lines count it in ReturnQty, its cells through the approved warehouse documents of its
// returns. One side's tables and texts.
struct ReturnedSide {
    const char *order, *orderLines, *orderCs;  // JHOrder, JHOrderDetail, JHOrderDetailCS
    const char *done;                          // InStoreQty / OutStoreQty
    const char *stock, *stockLines, *stockCs;  // CKJHCheck and its lines and cells
    const char *returnLines;                   // JHReOrderDetail: RelateOrderNo, OrderSerialNo name the order line
    const char *doneName;                      // 已入库
    const char *returnInCaption;               // 采购退货出库单
};
const ReturnedSide &purchaseReturned();
const ReturnedSide &salesReturned();

// How the stored document's lines name the order line they take back or fulfil.
enum class OrderLink {
    Return,    // a return's own lines: RelateOrderNo, OrderSerialNo
    ReturnIn,  // a return-in's (return-out's) lines name a return line, which names the order's
    Delivery,  // a receipt's or delivery's lines: RelatedOrderNo, OrderSerialNo
};

// A return (or the warehouse document carrying one back) approved over no takes back no more of
// an order line or cell than was received and not yet returned: refused at the first line in line
// order, naming its goods.
void refuseReturnBeyondDone(const Session &s, const ReturnedSide &r, const QString &lines, const QString &cs, const QString &no, OrderLink link);

// The receipt or delivery no undone (un-approved, or in red) would leave an order line or cell
// with more returned than received: refused naming the approved return-in (return-out) to undo
// first (red: the reversal's verb). ordersLocked: the caller holds the lock of every order the
// document's lines name (the order that generated it), which is not taken again.
void refuseUndoBelowReturned(const Session &s, const ReturnedSide &r, const QString &no, bool red, bool ordersLocked = false);

} // namespace tavro::documents::kinds
