#include "kindsupport.h"
#include "settlement.h"
#include "warehousesource.h"

#include "tavro/database/stock.h"
#include "tavro/documents/postings.h"
#include "tavro/documents/salestakeover.h"

namespace tavro::documents {

namespace {
namespace salesdelivery_private {

const QString kHeader = QStringLiteral("CKXSCheck");
const QString kLines = QStringLiteral("CKXSCheckDetail");
const QString kCs = QStringLiteral("CKXSCheckDetailCS");
const QString kNoType = QStringLiteral("请选择出库类型");
const kinds::OfferedSource kSource{"XSOrder", "XSReOrder", "ClientNo", "客户", "销售订单", "销售退回单", "出库"};

using namespace kinds;

// The stored document's type: 1 delivery, 2 return-in, anything else posts nothing.
int typeOf(const Document &d)
{
    return d.header().value(0, QStringLiteral("InOutTypeNo")).toInt();
}

// A retail close's delivery of sales the till took out of stock itself never moved stock, so
// neither its un-approval nor its red copy may put any back.
bool movesStock(const Dataset &header)
{
    return header.value(0, QStringLiteral("Memo")).toString() != db::tillStockTakenMemo();
}

// Stock and receivable of one stored document in the direction of its type; undo reverses an
// approval. A red copy (negative quantities and amounts) posts like an approval. The action's
// frame stamps the approval, so the procedures are given no approver.
void post(const Session &s, const QString &no, int type, bool collate, bool undo, bool stock = true)
{
    const bool delivery = type == 1;
    // A delivery leaves the store and raises the receivable; a return-in the opposite.
    const int out = delivery != undo ? 1 : 0;
    if (stock)
        ExecUpdateCKStock(s, no, kHeader, out, 0, delivery ? 2 : 3, 4, QString());
    ExecUpdateXSPay(s, no, 0, collate ? 1 : 0, undo ? 1 : 0, out, 0, QString());
}

Invalid validate(const Document &d)
{
    using P = Invalid::Part;
    const Dataset &h = d.header();
    if (h.isEmpty() || isBlank(h, QStringLiteral("OrderNo")))
        return {QStringLiteral("单据编号不能为空！"), QStringLiteral("OrderNo")};
    if (isBlank(h, QStringLiteral("OrderDate")))
        return {QStringLiteral("开单日期不能为空！"), QStringLiteral("OrderDate")};
    if (isBlank(h, QStringLiteral("ClientNo")))
        return {QStringLiteral("客户不能为空！ "), QStringLiteral("ClientNo")};
    if (isBlank(h, QStringLiteral("StoreNo")))
        return {QStringLiteral("仓库不能为空！"), QStringLiteral("StoreNo")};
    if (const int type = typeOf(d); type != 1 && type != 2)
        return {kNoType, QStringLiteral("InOutTypeNo")};
    if (d.lines().isEmpty())
        return {QStringLiteral("单据明细不能为空！"), QString(), P::Lines};
    if (h.value(0, QStringLiteral("CollateType")).toInt() == 1 && isBlank(h, QStringLiteral("RePayType")))
        return {QStringLiteral("结款时,请选择结算帐户！"), QStringLiteral("RePayType")};
    // Only the retail day close writes its mark, with the delivery approved at once: a delivery
    // saved with it would leave the store at approval and never come back.
    if (!movesStock(h))
        return {QStringLiteral("备注“%1”只用于零售日结生成的单据，请修改备注！").arg(db::tillStockTakenMemo()), QStringLiteral("Memo")};
    return checkOfferedSource(d, kSource);
}

// A source the picker would not offer (any more) is refused at approval too.
void refuseUnofferedSource(Document &d)
{
    const Invalid i = checkOfferedSource(d, kSource);
    if (i.failed())
        refuse(i.message);
}

void beforeApprove(Document &d)
{
    const int type = typeOf(d);
    // Neither a delivery nor a return-in posts nothing, so it is not approved.
    if (type != 1 && type != 2)
        refuse(kNoType);
    const Session &s = d.session();
    const QString goods = FindLineBelowCost(s, s.underCostSale, kLines, d.number());
    if (!goods.isEmpty())
        refuse(QStringLiteral("商品") + goods + QStringLiteral(" 不允许单价低于成本销售，若允许低于成本价销售，请在帐套选项设置！"));
    if (!isBlank(d.header(), QStringLiteral("BillOrderNo"))) {
        const SourceOrderState src = GetSourceOrderState(s, kHeader, type == 1 ? QStringLiteral("XSOrder") : QStringLiteral("XSReOrder"), d.number());
        if (src.finishFlag == 1)
            refuse(QStringLiteral("该单引用的销售订单已完成!，不能再出库！"));
        if (src.stopFlag == 1)
            refuse(QStringLiteral("该单引用的销售订单已终止!，不能再出库！"));
        kinds::refuseBeyondSource(s, kLines, kCs, d.number(), type == 1 ? QStringLiteral("XSOrder") : QStringLiteral("XSReOrder"),
                                  type == 1 ? QStringLiteral("OutStoreQty") : QStringLiteral("InStoreQty"));
    }
    if (type == 2)
        refuseReturnBeyondDone(s, salesReturned(), kLines, kCs, d.number(), OrderLink::ReturnIn);
}

void approve(Document &d)
{
    const int type = typeOf(d);
    // Refused before (a document of no known type).
    if (type != 1 && type != 2)
        return;
    const Session &s = d.session();
    const bool collate = d.header().value(0, QStringLiteral("CollateType")).toInt() != 0;
    // Its stock as its un-approval and red reversal will take it back.
    post(s, d.number(), type, collate, false, movesStock(d.header()));
    // The sales order behind the returned lines learns what came back.
    if (type == 2)
        UpdateReturnQtyViaReturnOrder(s, 2, kLines, d.number(), true);
    if (collate)
        settleWithMoney(s, salesMoney(), d.number(), type == 1 ? 1 : -1, settlementMemo(salesMoney(), false, d.number(), type));
}

// The refusals of un-approval in their order, before anything is written.
void beforeUnapprove(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    refuseUnapprovalWhileCollated(s, salesMoney(), no);
    if (d.headerFlag(QStringLiteral("CheckFlag")) != 1)
        refuse(QStringLiteral("该单未审核，不能反审核。"));
    if (d.header().value(0, QStringLiteral("Operator")).toString() == db::dayCloseOperator())
        refuse(QStringLiteral("该单为前台收银单，不能反审核。"));
    // A document an order's or a return's settlement generated goes with that document: the
    // return posted its goods and balances itself, and its un-approval takes them back.
    if (generatedBySettledSource(d, QStringLiteral("XSOrder"), QStringLiteral("XSReOrder"), QStringLiteral("CKXSCheckOrderNo")))
        refuse(QStringLiteral("该单为订单自动生成，不允许反审核，请反审核对应单据！"));
    if (typeOf(d) == 1)
        refuseUndoBelowReturned(s, salesReturned(), no, false);
}

void unapprove(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    const int type = typeOf(d);
    if (type != 1 && type != 2)
        return;
    const bool collate = d.header().value(0, QStringLiteral("CollateType")).toInt() != 0;
    // A receipt made by the order that generated the document stays with the order.
    if (collate)
        takeBackSettlement(s, salesMoney(), no, type == 1 ? 1 : -1);
    post(s, no, type, collate, true, movesStock(d.header()));
    if (type == 2)
        UpdateReturnQtyViaReturnOrder(s, 2, kLines, no, false);
}

// The red copy: header amounts and the money settled, lines' quantities and amounts, and the
// colour x size rows negated, so stock by goods and by cell come back alike.
QString makeRedCopy(Document &d)
{
    return kinds::makeRedCopy(d.session(),
                                    {kHeader, kLines, kCs, QStringLiteral("GoodsNo"),
                                     {QStringLiteral("Amount"), QStringLiteral("SaleAmount"), QStringLiteral("TaxAmount"), QStringLiteral("CKAmount"),
                                      QStringLiteral("PayAmount"), QStringLiteral("AdjustAmount"), QStringLiteral("PatchAmount"),
                                      QStringLiteral("ThisPayAmount"), QStringLiteral("ThisAdjAmount"), QStringLiteral("OrderPreAmt")},
                                     {QStringLiteral("Quantity"), QStringLiteral("Amount"), QStringLiteral("TaxAmount"),
                                      QStringLiteral("SaleAmount"), QStringLiteral("CKAmount"), QStringLiteral("PatchAmount")},
                                     {QStringLiteral("XSReceiveOrderNo")}},
                                    d.number());
}

QString redReverse(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    const Dataset &h = d.header();
    const int type = typeOf(d);
    const QString red = makeRedCopy(d);
    if (type != 1 && type != 2)
        return red;
    const bool collate = h.value(0, QStringLiteral("CollateType")).toInt() != 0;
    // The red lines back into (out of) the store, their amount out of the receivable; a
    // settlement not reversed yet, the document's own or its order's, comes back.
    post(s, red, type, collate, false, movesStock(h));
    if (type == 2)
        UpdateReturnQtyViaReturnOrder(s, 2, kLines, red, true);
    if (collate && !settlementIsRed(s, salesMoney(), no, h.value(0, QStringLiteral("BillOrderNo")).toString()))
        reverseSettlement(s, salesMoney(), no, red, type == 1 ? 1 : -1, settlementMemo(salesMoney(), true, red, type));
    return red;
}

} // namespace salesdelivery_private
} // namespace

const DocumentKind &salesDeliveryKind()
{
    using namespace salesdelivery_private;
    static const DocumentKind kind = [] {
        DocumentKind k;
        k.side = DocumentKind::Side::Sale;
        k.moduleNo = QStringLiteral("frmCKXSOrder");
        k.caption = QStringLiteral("销售出库单");
        k.formClass = QStringLiteral("TfrmCKXSOrder");
        k.pickerClass = QStringLiteral("TfrmSelectCKXSOrder");
        k.pickerSql = QStringLiteral("SQLSelectCKXS");
        k.pickerDetailSql = QStringLiteral("SQLSelectCKXSDetail");
        k.headerTable = kHeader;
        k.lineTable = kLines;
        k.csTable = kCs;
        k.billName = kHeader;
        k.mainSql = QStringLiteral("SQLCKXSCheck");
        k.detailSql = QStringLiteral("SQLCKXSCheckeDetail");
        k.detailCsSql = QStringLiteral("SQLCKXSCheckeDetailCS");
        k.clientLevelDiscount = true;
        k.footerFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("SaleAmount"), QStringLiteral("TaxAmount"),
                          QStringLiteral("Amount")};
        k.headerRefs = {{QStringLiteral("ClientNo"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), QStringLiteral("客户")},
                        {QStringLiteral("StoreNo"), QStringLiteral("JBStore"), QStringLiteral("StoreNo"), QStringLiteral("仓库")},
                        {QStringLiteral("RePayType"), QStringLiteral("JBAccountDetail"), QStringLiteral("AccSubjectNo"), QStringLiteral("结算帐户")}};
        k.linkFields = {QStringLiteral("XSReceiveOrderNo")};
        k.headerSums = {{QStringLiteral("Amount"), QStringLiteral("Amount")},
                        {QStringLiteral("SaleAmount"), QStringLiteral("SaleAmount")},
                        {QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount")},
                        {QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
        // Its postings change stock, balances, the orders it fulfils and its own header only.
        k.actionsKeepLines = true;
        k.prepareSave = [](Document &d) { kinds::dropUncarriedPrepay(d, false); };
        k.validate = validate;
        k.beforeApprove = [](Document &d) {
            beforeApprove(d);
            refuseUnofferedSource(d);
        };
        k.approve = approve;
        k.beforeUnapprove = beforeUnapprove;
        k.unapprove = unapprove;
        k.redReverse = redReverse;
        k.beforeRed = [](Document &d) {
            refuseRedWhileCollated(d.session(), salesMoney(), d.number());
            if (typeOf(d) == 1)
                refuseUndoBelowReturned(d.session(), salesReturned(), d.number(), true);
        };
        return k;
    }();
    return kind;
}

bool FillDeliveryFromOrder(Document &d, const QString &orderNo)
{
    using namespace salesdelivery_private;
    return kinds::fillWarehouseFrom(d, orderNo, {"XSOrder", "由销售订单《", "OutStoreQty", true, false});
}

QString DeliverySourcePickerCondition(const Document &d)
{
    return kinds::offeredSourceCondition(d.header(), QStringLiteral("ClientNo"));
}

bool FillDeliveryFromReturn(Document &d, const QString &returnNo)
{
    using namespace salesdelivery_private;
    // A sales return counts what its return-ins took back in InStoreQty.
    return kinds::fillWarehouseFrom(d, returnNo, {"XSReOrder", "由销售退回单《", "InStoreQty", false, false});
}

} // namespace tavro::documents
