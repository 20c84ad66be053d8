/*
 * Describes the sales return as a DocumentKind, created on first use and kept for the life of the
 * program. A ReturnSide carries the tables, messages and sign rules into makeReturnKind, and the
 * form, query, total and reference settings are put on the kind it returns. The stock and payment
 * tables are the ones the sales order names too, so documents from both end up side by side there.
 */
#include "returns.h"

namespace tavro::documents {

const DocumentKind &salesReturnKind()
{
    // The lambda runs once, when control first reaches this line, and C++ makes other threads wait
    // until it has finished. The reference handed out therefore stays valid and always names the
    // same object.
    static const DocumentKind kind = [] {
        ReturnSide o;
        o.side = DocumentKind::Side::Sale;
        o.ret = QStringLiteral("XSReOrder");
        o.retLines = QStringLiteral("XSReOrderDetail");
        o.retCs = QStringLiteral("XSReOrderDetailCS");
        o.stock = QStringLiteral("CKXSCheck");
        o.stockLines = QStringLiteral("CKXSCheckDetail");
        o.stockCs = QStringLiteral("CKXSCheckDetailCS");
        o.pay = QStringLiteral("XSReceive");
        o.payLines = QStringLiteral("XSReceiveDetail");
        o.stockLink = QStringLiteral("CKXSCheckOrderNo");
        o.payLink = QStringLiteral("XSReceiveOrderNo");
        o.partnerField = QStringLiteral("ClientNo");
        o.caption = QStringLiteral("销售退回单");
        o.stockCaption = QStringLiteral("销售退货入库单");
        o.prepayName = QStringLiteral("预收");
        o.partnerMissing = QStringLiteral("客户不能为空！ ");
        o.preMissing = QStringLiteral("预收时,请选输入预付金额！ ");
        o.accountMissing = QStringLiteral("货款结清或预收时,请选择结算帐户！ ");
        o.doneRefusal = QStringLiteral("该单已出库，不能反审核！");
        o.negatedHeader = {QStringLiteral("Amount"), QStringLiteral("PreAmount"), QStringLiteral("TaxAmount"), QStringLiteral("SaleAmount"),
                           QStringLiteral("CKAmount")};
        o.negatedLines = {QStringLiteral("Quantity"), QStringLiteral("Amount"), QStringLiteral("TaxAmount"), QStringLiteral("SaleAmount"),
                          QStringLiteral("CKAmount")};
        o.jxFlag = 3;
        // In settlementMemo() type 2 likewise selects the second type name, 销售退回, while any other
        // value gives 销售出货.
        o.returnKind = 2;
        DocumentKind k = makeReturnKind(o);
        k.moduleNo = QStringLiteral("frmSaleReturnOrder");
        k.formClass = QStringLiteral("TfrmSaleReturnOrder");
        k.pickerClass = QStringLiteral("TfrmSelectReSOrder");
        k.pickerSql = QStringLiteral("SQLSelectSReOrder");
        k.pickerDetailSql = QStringLiteral("SQLSelectSReOrderDetail");
        k.mainSql = QStringLiteral("SQLXSReOrder");
        k.detailSql = QStringLiteral("SQLXSReOrderDetail");
        k.detailCsSql = QStringLiteral("SQLXSReOrderDetailCS");
        k.footerFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("SaleAmount"), QStringLiteral("TaxAmount"),
                          QStringLiteral("Amount")};
        k.headerSums = {{QStringLiteral("Amount"), QStringLiteral("Amount")},
                        {QStringLiteral("SaleAmount"), QStringLiteral("SaleAmount")},
                        {QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount")},
                        {QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
        // The assignment replaces the whole list, so every reference the header needs must stand
        // here. The sales order instead passes its client table and caption through OrderSide.
        k.headerRefs = {{QStringLiteral("ClientNo"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), QStringLiteral("客户")},
                        {QStringLiteral("StoreNo"), QStringLiteral("JBStore"), QStringLiteral("StoreNo"), QStringLiteral("仓库")},
                        {QStringLiteral("RePayType"), QStringLiteral("JBAccountDetail"), QStringLiteral("AccSubjectNo"), QStringLiteral("结算帐户")}};
        return k;
    }();
    return kind;
}

} // namespace tavro::documents
