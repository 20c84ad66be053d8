#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents {

// What a purchase and a sales order differ in; one order life (validation, approval in each
// settlement mode, red reversal, un-approval) serves both.
struct OrderSide {
    DocumentKind::Side side = DocumentKind::Side::Purchase;
    QString order, orderLines, orderCs;              // JHOrder, JHOrderDetail, JHOrderDetailCS
    QString stock, stockLines, stockCs;              // the generated receipt or delivery
    QString pay, payLines;                           // the generated payment or receipt
    QString stockLink, payLink;                      // header columns naming them
    QString partnerField, partnerTable;              // SupplierNo, JBSupplier
    QString partnerCaption;                          // 供应商
    QString goodsAmount;                             // BuyAmount / SaleAmount
    QString doneQty;                                 // InStoreQty / OutStoreQty
    QString caption;                                 // 进货订单
    QString stockCaption;                            // 采购入库单: the generated receipt or delivery
    QString prepayName;                              // 预付 / 预收
    QString partnerMissing;                          // "供应商不能为空！ "
    QString doneRefusal;                             // "该单已入库，不能反审核！"
    QStringList negatedHeader, negatedLines;         // amounts the red copy negates
};

// The order kind of one side: tables, module keys and classes are filled by the caller.
DocumentKind makeOrderKind(const OrderSide &side);

} // namespace tavro::documents
