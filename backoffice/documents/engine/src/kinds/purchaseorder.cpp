/*
 * Describes the purchase order as a DocumentKind. An OrderSide names the order's own tables, the
 * warehouse receipt and payment tables linked to it, and the supplier wording; makeOrderKind()
 * builds the common behaviour from that, and the window, price and query details are added
 * afterwards. The kind is created on first use, and the purchase receipt's kind takes its list of
 * purchase price fields from here.
 */
#include "orders.h"

namespace tavro::documents {

const DocumentKind &purchaseOrderKind()
{
    static const DocumentKind kind = [] {
        OrderSide o;
        o.side = DocumentKind::Side::Purchase;
        o.order = QStringLiteral("JHOrder");
        o.orderLines = QStringLiteral("JHOrderDetail");
        o.orderCs = QStringLiteral("JHOrderDetailCS");
        o.stock = QStringLiteral("CKJHCheck");
        o.stockLines = QStringLiteral("CKJHCheckDetail");
        o.stockCs = QStringLiteral("CKJHCheckDetailCS");
        o.pay = QStringLiteral("JHPay");
        o.payLines = QStringLiteral("JHPayDetail");
        o.stockLink = QStringLiteral("CKJHCheckOrderNO");
        o.payLink = QStringLiteral("JHPayOrderNO");
        o.partnerField = QStringLiteral("SupplierNo");
        o.partnerTable = QStringLiteral("JBSupplier");
        o.partnerCaption = QStringLiteral("供应商");
        o.goodsAmount = QStringLiteral("BuyAmount");
        o.doneQty = QStringLiteral("InStoreQty");
        o.caption = QStringLiteral("进货订单");
        o.stockCaption = QStringLiteral("采购入库单");
        o.prepayName = QStringLiteral("预付");
        o.partnerMissing = QStringLiteral("供应商不能为空！ ");
        o.doneRefusal = QStringLiteral("该单已入库，不能反审核！");
        // Amounts and quantities are listed for negation, but prices are not: 10 pieces at 5
        // become -10 at 5, which gives -50.
        o.negatedHeader = {QStringLiteral("Amount"), QStringLiteral("PreAmount"), QStringLiteral("TaxAmount"), QStringLiteral("BuyAmount")};
        o.negatedLines = {QStringLiteral("Quantity"), QStringLiteral("Amount"), QStringLiteral("TaxAmount"), QStringLiteral("BuyAmount")};
        // Everything in o must be set before this call; what follows is set on the finished kind
        // and overrides the builder's values.
        DocumentKind k = makeOrderKind(o);
        k.moduleNo = QStringLiteral("frmBuyOrder");
        k.formClass = QStringLiteral("TfrmBuyOrder");
        k.pickerClass = QStringLiteral("TfrmSelectBOrder");
        k.pickerSql = QStringLiteral("SQLSelectBOrder");
        k.pickerDetailSql = QStringLiteral("SQLSelectBOrderDetail");
        // The purchase receipt copies this list and adds PayAmount, so a field added here reaches
        // that document as well.
        k.buyPriceFields = {QStringLiteral("OrigPrice"), QStringLiteral("Price"), QStringLiteral("BuyAmount"), QStringLiteral("Amount"),
                            QStringLiteral("TaxAmount")};
        k.maxBuyPriceHint = true;
        k.mainSql = QStringLiteral("SQLJHOrder");
        k.detailSql = QStringLiteral("SQLJHOrderDetail");
        k.detailCsSql = QStringLiteral("SQLJHOrderDetailCS");
        k.footerFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("BuyAmount"), QStringLiteral("TaxAmount"),
                          QStringLiteral("Amount")};
        // Each pair joins two fields of the same name, and all three line fields also appear among
        // the footer fields above.
        k.headerSums = {{QStringLiteral("Amount"), QStringLiteral("Amount")},
                        {QStringLiteral("BuyAmount"), QStringLiteral("BuyAmount")},
                        {QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount")}};
        return k;
    }();
    return kind;
}

} // namespace tavro::documents
