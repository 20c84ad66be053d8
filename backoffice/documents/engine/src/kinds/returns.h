#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents {

// What a purchase and a sales return differ in; one return life (validation, approval in each
// settlement mode with its generated warehouse document and payment, red reversal, un-approval)
// serves both. Unlike the orders, a return posts its stock and balances itself, line by line.
struct ReturnSide {
    DocumentKind::Side side = DocumentKind::Side::Purchase;
    QString ret, retLines, retCs;                    // JHReOrder, JHReOrderDetail, JHReOrderDetailCS
    QString stock, stockLines, stockCs;              // the generated return-out or return-in
    QString pay, payLines;                           // the generated payment or receipt
    QString stockLink, payLink;                      // header columns naming them
    QString partnerField;                            // SupplierNo / ClientNo
    QString caption;                                 // 进货退回单
    QString stockCaption;                            // 采购退货出库单: the generated return-out or return-in
    QString prepayName;                              // 预付 / 预收
    QString partnerMissing;                          // "供应商不能为空！ "
    QString preMissing;                              // "预付时,请选输入预付金额！ "
    QString accountMissing;                          // "货款结清或预付时,请选择结算帐户！ "
    QString doneRefusal;                             // "该单已入库，不能反审核！"
    QStringList negatedHeader, negatedLines;         // amounts the red copy negates
    int jxFlag = 1;                                  // fulfilment of the return's own lines
    int returnKind = 1;                              // UpdateOrderReturnQty: 1 purchase, 2 sales
};

// The return kind of one side: module keys, classes, caption, sums and references are the
// caller's.
DocumentKind makeReturnKind(const ReturnSide &side);

} // namespace tavro::documents
