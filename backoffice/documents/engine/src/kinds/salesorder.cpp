/*
 * Describes the sales order as a DocumentKind, built once and shared by all callers. An OrderSide
 * names the order, stock and payment tables with their link columns, and makeOrderKind turns it
 * into the kind, which then receives its form, query and total settings. It also gets a check that
 * runs before approval and can stop it by throwing.
 */
#include "orders.h"

#include "tavro/documents/postings.h"

namespace tavro::documents {

const DocumentKind &salesOrderKind()
{
    static const DocumentKind kind = [] {
        OrderSide o;
        o.side = DocumentKind::Side::Sale;
        o.order = QStringLiteral("XSOrder");
        o.orderLines = QStringLiteral("XSOrderDetail");
        o.orderCs = QStringLiteral("XSOrderDetailCS");
        // The stock document, payment tables, client column and payment link match what
        // salesMoney() uses to settle a CKXSCheck document, so a rename has to be made in both
        // places.
        o.stock = QStringLiteral("CKXSCheck");
        o.stockLines = QStringLiteral("CKXSCheckDetail");
        o.stockCs = QStringLiteral("CKXSCheckDetailCS");
        o.pay = QStringLiteral("XSReceive");
        o.payLines = QStringLiteral("XSReceiveDetail");
        o.stockLink = QStringLiteral("CKXSCheckOrderNo");
        o.payLink = QStringLiteral("XSReceiveOrderNo");
        o.partnerField = QStringLiteral("ClientNo");
        o.partnerTable = QStringLiteral("JBClient");
        o.partnerCaption = QStringLiteral("客户");
        o.goodsAmount = QStringLiteral("SaleAmount");
        o.doneQty = QStringLiteral("OutStoreQty");
        o.caption = QStringLiteral("销售订单");
        o.stockCaption = QStringLiteral("销售出库单");
        o.prepayName = QStringLiteral("预收");
        o.partnerMissing = QStringLiteral("客户不能为空！ ");
        o.doneRefusal = QStringLiteral("该单已出库，不能反审核！");
        o.negatedHeader = {QStringLiteral("Amount"), QStringLiteral("PreAmount"), QStringLiteral("TaxAmount"), QStringLiteral("SaleAmount"),
                           QStringLiteral("CKAmount")};
        // Quantity changes sign together with the amounts so that a line still agrees with itself:
        // 3 pieces for 30 become -3 for -30, and the price per piece stays 10. PreAmount is listed
        // for the header only.
        o.negatedLines = {QStringLiteral("Quantity"), QStringLiteral("Amount"), QStringLiteral("TaxAmount"), QStringLiteral("SaleAmount"),
                          QStringLiteral("CKAmount")};
        // The kind comes back whole from the factory, so the assignments to k have to follow this
        // call.
        DocumentKind k = makeOrderKind(o);
        k.moduleNo = QStringLiteral("frmSaleOrder");
        k.formClass = QStringLiteral("TfrmSaleOrder");
        k.pickerClass = QStringLiteral("TfrmSelectSOrder");
        k.pickerSql = QStringLiteral("SQLSelectSOrder");
        k.pickerDetailSql = QStringLiteral("SQLSelectSOrderDetail");
        k.mainSql = QStringLiteral("SQLXSOrder");
        k.detailSql = QStringLiteral("SQLXSOderDetail");
        k.detailCsSql = QStringLiteral("SQLXSOderDetailCS");
        k.clientLevelDiscount = true;
        k.footerFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("SaleAmount"), QStringLiteral("TaxAmount"),
                          QStringLiteral("Amount")};
        k.headerSums = {{QStringLiteral("Amount"), QStringLiteral("Amount")},
                        {QStringLiteral("SaleAmount"), QStringLiteral("SaleAmount")},
                        {QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount")},
                        {QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
        // With the account option "不允许低于成本销售" on, the first line priced below its cost
        // refuses the approval before anything is written.
        k.beforeApprove = [](Document &d) {
            // The check is given the table name and the order number, not the lines held by the
            // document, so it judges what is stored under that number. The lambda captures
            // nothing, which lets it outlive the initialiser it is written in.
            const QString goods = FindLineBelowCost(d.session(), d.session().underCostSale, QStringLiteral("XSOrderDetail"), d.number());
            // An empty result means no line was found and the approval goes on. Otherwise the
            // returned text goes into the message, and the exception leaves the hook with the kind
            // Refused.
            if (!goods.isEmpty())
                throw DbError(QStringLiteral("商品") + goods + QStringLiteral(" 不允许单价低于成本销售，若允许低于成本价销售，请在帐套选项设置！"),
                              DbError::Kind::Refused);
        };
        return k;
    }();
    return kind;
}

} // namespace tavro::documents
