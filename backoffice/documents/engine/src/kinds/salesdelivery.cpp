#include "kindsupport.h"

#include "tavro/database/stock.h"
#include "tavro/documents/postings.h"

namespace tavro::documents {

namespace {

const QString kHeader = QStringLiteral("CKXSCheck");
const QString kLines = QStringLiteral("CKXSCheckDetail");
const QString kCs = QStringLiteral("CKXSCheckDetailCS");

using namespace kinds;

// The stored document's type: 1 delivery, 2 return-in, anything else posts nothing.
int typeOf(const Document &d)
{
    return d.header().value(0, QStringLiteral("InOutTypeNo")).toInt();
}

QString typeName(int type)
{
    return type == 2 ? QStringLiteral("销售退回") : QStringLiteral("销售出货");
}

// The money entered on the document that settles it: received this time (PatchAmount), written
// off (ThisAdjAmount) and the order's pre-receipt it carries (OrderPreAmt); ThisPayAmount shows
// their sum. A return-in pays back, so its receipt and balances move the other way.
const QString kPaid = QStringLiteral("(COALESCE(PatchAmount,0)+COALESCE(OrderPreAmt,0))");
const QString kAdjust = QStringLiteral("COALESCE(ThisAdjAmount,0)");
const QString kMoney = QStringLiteral("COALESCE(PatchAmount,0)");

// Settles a stored document with its money: a receipt, born approved, collates it; the client's
// receivable falls by everything settled, the advance by the pre-receipt used, the settlement
// account rises by the money. markPaid: the document's own PayAmount / AdjustAmount follow (a red
// copy carries them negated already).
void settle(const Session &s, const QString &no, int direction, const QString &memo, bool markPaid)
{
    const QString r = newNumber(s, QStringLiteral("XSReceive"));
    const NamedParams p{{QStringLiteral("no"), no}, {QStringLiteral("r"), r}, {QStringLiteral("d"), direction},
                        {QStringLiteral("memo"), memo}, {QStringLiteral("man"), s.userName}, {QStringLiteral("now"), s.serverTime()}};
    Connection &db = s.db();
    db.exec(QStringLiteral("INSERT INTO XSReceive (OrderNo, OrderDate, ClientNo, PayType, LastAmount, Amount, AdjustAmount, DepartmentNo, "
                           "EmployeeNo, Operator, RePayType, RecordCount, Memo, BillOrderNo, CheckFlag, CheckMan, CheckDate, RedFlag, RedMan, RedDate) "
                           "SELECT :r, OrderDate, ClientNo, 1, 0, :d*(%1+%2), :d*%2, DepartmentNo, EmployeeNo, Operator, RePayType, 1, :memo, OrderNo, 1, "
                           ":man, :now, RedFlag, RedMan, RedDate FROM CKXSCheck WHERE OrderNo=:no")
                .arg(kPaid, kAdjust),
            p);
    db.exec(QStringLiteral("INSERT INTO XSReceiveDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount, Memo) "
                           "SELECT :r, 1, OrderNo, 1, :d*%1, :d*%2, :d*(%1+%2), '' FROM CKXSCheck WHERE OrderNo=:no")
                .arg(kPaid, kAdjust),
            p);
    db.exec(QStringLiteral("UPDATE JBClient SET NeedRecive=COALESCE(NeedRecive,0)-:d*(x.P+x.J), AdvanceAmount=COALESCE(AdvanceAmount,0)-:d*x.E "
                           "FROM (SELECT ClientNo, %1 AS P, %2 AS J, COALESCE(OrderPreAmt,0) AS E FROM CKXSCheck WHERE OrderNo=:no) x "
                           "WHERE JBClient.ClientNo=x.ClientNo")
                .arg(kPaid, kAdjust),
            p);
    db.exec(QStringLiteral("UPDATE JBAccountDetail SET Amount=COALESCE(Amount,0)+:d*x.P "
                           "FROM (SELECT RePayType, %1 AS P FROM CKXSCheck WHERE OrderNo=:no) x "
                           "WHERE JBAccountDetail.AccSubjectNo=x.RePayType").arg(kMoney),
            p);
    db.exec(markPaid ? QStringLiteral("UPDATE CKXSCheck SET PayAmount=COALESCE(PayAmount,0)+%1, AdjustAmount=COALESCE(AdjustAmount,0)+%2, "
                                      "XSReceiveOrderNo=:r WHERE OrderNo=:no")
                           .arg(kPaid, kAdjust)
                     : QStringLiteral("UPDATE CKXSCheck SET XSReceiveOrderNo=:r WHERE OrderNo=:no"),
            p);
}

// Takes a settlement back at un-approval: the balances return and the document's own receipt goes.
void unsettle(const Session &s, const QString &no, int direction)
{
    const NamedParams p{{QStringLiteral("no"), no}, {QStringLiteral("d"), direction}};
    Connection &db = s.db();
    const QString receipt = GetOrderFieldValue(s, kHeader, QStringLiteral("XSReceiveOrderNo"), no);
    db.exec(QStringLiteral("UPDATE JBClient SET NeedRecive=COALESCE(NeedRecive,0)+:d*(x.P+x.J), AdvanceAmount=COALESCE(AdvanceAmount,0)+:d*x.E "
                           "FROM (SELECT ClientNo, %1 AS P, %2 AS J, COALESCE(OrderPreAmt,0) AS E FROM CKXSCheck WHERE OrderNo=:no) x "
                           "WHERE JBClient.ClientNo=x.ClientNo")
                .arg(kPaid, kAdjust),
            p);
    db.exec(QStringLiteral("UPDATE JBAccountDetail SET Amount=COALESCE(Amount,0)-:d*x.P "
                           "FROM (SELECT RePayType, %1 AS P FROM CKXSCheck WHERE OrderNo=:no) x "
                           "WHERE JBAccountDetail.AccSubjectNo=x.RePayType").arg(kMoney),
            p);
    db.exec(QStringLiteral("UPDATE CKXSCheck SET PayAmount=COALESCE(PayAmount,0)-%1, AdjustAmount=COALESCE(AdjustAmount,0)-%2, "
                           "XSReceiveOrderNo=NULL WHERE OrderNo=:no")
                .arg(kPaid, kAdjust),
            p);
    if (!receipt.isEmpty())
        DeleteOrderRows(s, QStringLiteral("XSReceive"), QStringLiteral("XSReceiveDetail"), QStringLiteral("OrderNo"), receipt, true);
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
    if (d.lines().isEmpty())
        return {QStringLiteral("单据明细不能为空！"), QString(), P::Lines};
    if (h.value(0, QStringLiteral("CollateType")).toInt() == 1 && isBlank(h, QStringLiteral("RePayType")))
        return {QStringLiteral("结款时,请选择结算帐户！"), QStringLiteral("RePayType")};
    return {};
}

void beforeApprove(Document &d)
{
    const Session &s = d.session();
    const QString goods = FindLineBelowCost(s, s.underCostSale, kLines, d.number());
    if (!goods.isEmpty())
        refuse(QStringLiteral("商品") + goods + QStringLiteral(" 不允许单价低于成本销售，若允许低于成本价销售，请在帐套选项设置！"));
    const int type = typeOf(d);
    if ((type == 1 || type == 2) && !isBlank(d.header(), QStringLiteral("BillOrderNo"))) {
        const SourceOrderState src = GetSourceOrderState(s, kHeader, type == 1 ? QStringLiteral("XSOrder") : QStringLiteral("XSReOrder"), d.number());
        if (src.finishFlag == 1)
            refuse(QStringLiteral("该单引用的销售订单已完成!，不能再出库！"));
        if (src.stopFlag == 1)
            refuse(QStringLiteral("该单引用的销售订单已终止!，不能再出库！"));
    }
}

void approve(Document &d)
{
    const int type = typeOf(d);
    if (type != 1 && type != 2)
        return;
    const Session &s = d.session();
    const bool collate = d.header().value(0, QStringLiteral("CollateType")).toInt() != 0;
    post(s, d.number(), type, collate, false);
    if (collate)
        settle(s, d.number(), type == 1 ? 1 : -1,
               QStringLiteral("由销售出库单《") + d.number() + QStringLiteral("》") + typeName(type) + QStringLiteral("的<结款>方式生成"), true);
}

// The receipt of the document's own settlement (it names the document as its source); empty when
// the document names none or one made by its order.
QString ownReceipt(const Session &s, const Dataset &header)
{
    const QString receipt = header.value(0, QStringLiteral("XSReceiveOrderNo")).toString();
    if (receipt.isEmpty())
        return {};
    const QString no = header.value(0, QStringLiteral("OrderNo")).toString();
    return GetOrderFieldValue(s, QStringLiteral("XSReceive"), QStringLiteral("BillOrderNo"), receipt) == no ? receipt : QString();
}

// A customer receipt other than the document's own settlement collates it.
bool collatedByReceipt(const Session &s, const QString &no)
{
    return !s.db()
                .query(QStringLiteral("SELECT d.OrderNo FROM XSReceiveDetail d JOIN XSReceive r ON r.OrderNo=d.OrderNo "
                                      "WHERE d.PayOrderNo=? AND COALESCE(r.BillOrderNo,'')<>? LIMIT 1"),
                       Params{no, no})
                .isEmpty();
}

// The refusals of un-approval in their order, before anything is written.
void beforeUnapprove(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    if (collatedByReceipt(s, no))
        refuse(QStringLiteral("该单已发生收款单结款，不能反审核。"));
    if (d.headerFlag(QStringLiteral("CheckFlag")) != 1)
        refuse(QStringLiteral("该单未审核，不能反审核。"));
    if (d.header().value(0, QStringLiteral("Operator")).toString() == QStringLiteral("零售收银员"))
        refuse(QStringLiteral("该单为前台收银单，不能反审核。"));
    if (FindSettledSource(s, kHeader, QStringLiteral("XSOrder"), QStringLiteral("CKXSCheckOrderNo"), no))
        refuse(QStringLiteral("该单为订单自动生成，不允许反审核，请反审核对应单据！"));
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
    if (collate && !ownReceipt(s, d.header()).isEmpty())
        unsettle(s, no, type == 1 ? 1 : -1);
    post(s, no, type, collate, true, movesStock(d.header()));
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
                                     {QStringLiteral("Quantity"), QStringLiteral("UnitQuantity"), QStringLiteral("Amount"), QStringLiteral("TaxAmount"),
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
    const QString bill = h.value(0, QStringLiteral("BillOrderNo")).toString();
    const QString receipt = h.value(0, QStringLiteral("XSReceiveOrderNo")).toString();
    // The receipt that settled the document, reversed already on its own, took its money back.
    const bool receiptRed = IsBillOrderFlagSet(s, QStringLiteral("XSReceive"), QStringLiteral("HasRed"), no)
                            || (!bill.isEmpty() && IsBillOrderFlagSet(s, QStringLiteral("XSReceive"), QStringLiteral("HasRed"), bill));
    const bool settledItself = !ownReceipt(s, h).isEmpty();
    const bool stock = movesStock(h);
    const QString memo = QStringLiteral("由冲红销售出库单《") + red + QStringLiteral("》") + typeName(type) + QStringLiteral("的<结款>方式生成");
    if (!collate || receiptRed) {
        // The red lines back into (out of) the store, the receivable back.
        post(s, red, type, false, false, stock);
    } else if (settledItself) {
        // The document settled itself: its red copy settles back exactly what it settled.
        post(s, red, type, true, false, stock);
        settle(s, red, type == 1 ? 1 : -1, memo, false);
        SetOrderHasRed(s, QStringLiteral("XSReceive"), receipt);
    } else {
        // Settled in full by the receipt of its order, it never entered the receivable: a red
        // receipt of its whole amount takes the money back out of the account.
        if (stock)
            ExecUpdateCKStock(s, red, kHeader, type == 1 ? 1 : 0, 0, type == 1 ? 2 : 3, 4, QString());
        const QString r = newNumber(s, QStringLiteral("XSReceive"));
        const bool positive = type == 1;
        InsertXSReceive(s, kHeader, red, r, memo, 1, positive);
        InsertXSReceiveDetail(s, kHeader, red, r, red, QString(), positive);
        UpdateOrderField(s, kHeader, red, QStringLiteral("XSReceiveOrderNo"), r);
        if (!receipt.isEmpty())
            SetOrderHasRed(s, QStringLiteral("XSReceive"), receipt);
        const double amount = -h.value(0, QStringLiteral("Amount")).toDouble();
        UpdateAccountBalance(s, h.value(0, QStringLiteral("RePayType")).toString(), positive, amount);
    }
    return red;
}

} // namespace

const DocumentKind &salesDeliveryKind()
{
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
        k.headerSums = {{QStringLiteral("Amount"), QStringLiteral("Amount")}, {QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
        k.validate = validate;
        k.beforeApprove = beforeApprove;
        k.approve = approve;
        k.beforeUnapprove = beforeUnapprove;
        k.unapprove = unapprove;
        k.redReverse = redReverse;
        return k;
    }();
    return kind;
}

} // namespace tavro::documents
