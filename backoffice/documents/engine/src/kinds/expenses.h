#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents {

// What a purchase and a sales expense differ in; one expense life (validation, the partner's
// balance by expense type, the settlement "结款" with a payment of its own, red reversal,
// un-approval) serves both.
struct ExpenseSide {
    DocumentKind::Side side = DocumentKind::Side::Purchase;
    QString header, lines;             // JHExpense, JHExpenseDetail
    QString pay, payLines;             // JHPay, JHPayDetail: the payment that settles it
    QString link;                      // JHPayOrderNO
    QString partnerField;              // SupplierNo
    QString partnerMissing;            // "供应商不能为空！ "
    QString raising;                   // the type that raises the partner's balance: 对方垫付 (purchase), 我方垫付 (sales)
    int accountSign = -1;              // settling an expense that raises the balance takes money out (-1) or in (+1)
    QString caption;                   // 进货费用单
    QString otherPaidMemo, wePaidMemo; // what follows "》" in the payment's memo for 对方垫付 and 我方垫付
    bool redMemoNamesCopy = false;     // the red payment's memo names the red copy, else the reversed expense
};

// The expense kind of one side: module keys, classes, caption, sums and references are the
// caller's.
DocumentKind makeExpenseKind(const ExpenseSide &side);

} // namespace tavro::documents
