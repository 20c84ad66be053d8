#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents {

// What a supplier payment and a customer receipt differ in; one life (pay types, collation of
// the settled documents, red reversal by a negated copy, un-approval) serves both.
struct PaymentSide {
    DocumentKind::Side side = DocumentKind::Side::Sale;
    QString pay, payLines;             // XSReceive, XSReceiveDetail
    QString partnerField, partnerTable, partnerCaption;
    QString needColumn;                // NeedRecive / NeedPay
    QString stock, stockLink;          // the warehouse document naming a generated one: CKXSCheck, XSReceiveOrderNo
    QString partnerMissing;            // "客户不能为空！ "
    QString typeMissing;               // "收款类型不能为空！ "
    QString amountMissing;             // "未输入收款款金额！ "
    QString amountDiffers;             // "收款金额必须与收款明细的总金额相等！ "
    QString generatedRefusal;          // "该单为销售出库单自动生成，不允许反审核，请反审核对应单据！"
    QString stockCaption;              // 销售出库单 / 进货入库单
    QString prepayName;                // 预收 / 预付
    // Documents whose approval generates a payment and names it in payLink (orders, returns,
    // expenses): while one of them stays approved the payment goes with it.
    QStringList generatingSources;     // XSOrder, XSReOrder, XSExpense
    QString payLink;                   // XSReceiveOrderNo
    // The documents its lines settle: TableType 1 the warehouse documents (stock), 2 the expenses,
    // of which those of the type raising the balance due are owed positive, the lowering ones
    // negative, and others are none to settle.
    QString expense;                   // XSExpense
    QString expenseRaising, expenseLowering;  // 我方垫付, 对方垫付
    QString settledCaption;            // 销售出库单或销售费用单
    // The order whose prepayment (settlement mode 2) a payment of pay type 2 may be, naming it in
    // payLink: the documents taken over from the order carry that prepayment.
    QString order, orderCaption;       // XSOrder, 销售订单
    void (*applyCollation)(const Session &, const QString &, bool) = nullptr;
};

// The payment kind of one side: module keys, classes and caption are filled by the caller.
// PayType 1 settles documents (lines), 2 takes an advance, 3 settles documents from the advance,
// 4 moves a balance due into the advance, 5 settles without documents.
DocumentKind makePaymentKind(const PaymentSide &side);

} // namespace tavro::documents
