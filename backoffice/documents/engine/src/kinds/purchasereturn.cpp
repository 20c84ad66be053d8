/*
 * Describes the purchase side of return documents as data. A ReturnSide with its tables, link
 * columns, messages and negated fields goes to makeReturnKind, which binds the shared validation,
 * approval, reversal and un-approval steps to it. The kind then gets its own module keys, queries
 * and references.
 */
#include "returns.h"
#include "tavro/documents/purchasing.h"

namespace tavro::documents {

const DocumentKind &purchaseReturnKind()
{
    static const DocumentKind kind = [] {
        ReturnSide o;
        // Picks the supplier branch of every shared step: postGoods passes direction 1 (out) at
        // approval and 0 at un-approval.
        o.side = DocumentKind::Side::Purchase;
        o.ret = QStringLiteral("JHReOrder");
        o.retLines = QStringLiteral("JHReOrderDetail");
        o.retCs = QStringLiteral("JHReOrderDetailCS");
        o.stock = QStringLiteral("CKJHCheck");
        o.stockLines = QStringLiteral("CKJHCheckDetail");
        o.stockCs = QStringLiteral("CKJHCheckDetailCS");
        o.pay = QStringLiteral("JHPay");
        o.payLines = QStringLiteral("JHPayDetail");
        o.stockLink = QStringLiteral("CKJHCheckOrderNO");
        o.payLink = QStringLiteral("JHPayOrderNO");
        o.partnerField = QStringLiteral("SupplierNo");
        o.caption = QStringLiteral("进货退回单");
        o.stockCaption = QStringLiteral("采购退货出库单");
        o.prepayName = QStringLiteral("预付");
        o.partnerMissing = QStringLiteral("供应商不能为空！ ");
        o.preMissing = QStringLiteral("预付时,请选输入预付金额！ ");
        o.accountMissing = QStringLiteral("货款结清或预付时,请选择结算帐户！ ");
        // Raised at un-approval when warehouse documents other than the return's own generated one
        // have fulfilled its lines.
        o.doneRefusal = QStringLiteral("该单已入库，不能反审核！");
        o.negatedHeader = {QStringLiteral("Amount"), QStringLiteral("PreAmount"), QStringLiteral("TaxAmount"), QStringLiteral("BuyAmount")};
        // A line of 5 is copied as -5 and posted in the approval's direction, so the goods come
        // back.
        o.negatedLines = {QStringLiteral("Quantity"), QStringLiteral("Amount"), QStringLiteral("TaxAmount"), QStringLiteral("BuyAmount")};
        o.jxFlag = 1;
        o.returnKind = 1;
        // The steps keep their own copy of o, so anything set on o after this call never reaches
        // them.
        DocumentKind k = makeReturnKind(o);
        // Approval, reversal and un-approval also pass this key to PostDetailStock.
        k.moduleNo = QStringLiteral("frmBuyReturnOrder");
        k.formClass = QStringLiteral("TfrmBuyReturnOrder");
        k.pickerClass = QStringLiteral("TfrmSelectReBOrder");
        k.pickerSql = QStringLiteral("SQLSelectBReOrder");
        k.pickerDetailSql = QStringLiteral("SQLSelectBReOrderDetail");
        // Builds the purchase order kind first if needed, so that kind must not call
        // purchaseReturnKind() while initialising.
        k.buyPriceFields = purchaseOrderKind().buyPriceFields;
        k.mainSql = QStringLiteral("SQLJHReOrder");
        k.detailSql = QStringLiteral("SQLJHReORderDetail");
        k.detailCsSql = QStringLiteral("SQLJHReORderDetailCS");
        k.footerFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("BuyAmount"), QStringLiteral("TaxAmount"),
                          QStringLiteral("Amount")};
        k.headerSums = {{QStringLiteral("Amount"), QStringLiteral("Amount")},
                        {QStringLiteral("BuyAmount"), QStringLiteral("BuyAmount")},
                        {QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount")}};
        k.headerRefs = {{QStringLiteral("SupplierNo"), QStringLiteral("JBSupplier"), QStringLiteral("SupplierNo"), QStringLiteral("供应商")},
                        {QStringLiteral("StoreNo"), QStringLiteral("JBStore"), QStringLiteral("StoreNo"), QStringLiteral("仓库")},
                        {QStringLiteral("RePayType"), QStringLiteral("JBAccountDetail"), QStringLiteral("AccSubjectNo"), QStringLiteral("结算帐户")}};
        return k;
    }();
    return kind;
}

} // namespace tavro::documents
