#include "returns.h"

#include "kindsupport.h"
#include "settlement.h"
#include "warehousesource.h"
#include "tavro/database/quantity.h"
#include "tavro/documents/postings.h"
#include "tavro/documents/returntakeover.h"
#include "tavro/platform/sqltext.h"

namespace tavro::documents {

namespace {
namespace returns_private {

using kinds::isBlank;
using kinds::newNumber;
using kinds::refuse;

constexpr int kOwnLines = 2;

struct Return {
    ReturnSide o;
    bool sale() const { return o.side == DocumentKind::Side::Sale; }

    static QString text(const Dataset &h, const char *field) { return h.value(0, QLatin1String(field)).toString(); }
    static double number(const Dataset &h, const char *field) { return h.value(0, QLatin1String(field)).toDouble(); }

    QString memo(bool red, const QString &no, int mode) const
    {
        const QString name = mode == 1 ? QStringLiteral("清货") : mode == 2 ? o.prepayName : QStringLiteral("货款结清");
        return (red ? QStringLiteral("由冲红") : QStringLiteral("由")) + o.caption + QStringLiteral("《") + no + QStringLiteral("》的<") + name
               + QStringLiteral(">方式生成");
    }

    // ---- the routines of the side

    // The return-out or return-in generated from the return (or its red copy) src.
    QString insertStock(const Session &s, const QString &src, int mode, bool red) const
    {
        const QString r = newNumber(s, o.stock);
        if (sale()) {
            InsertCKXSCheck(s, o.ret, src, r, memo(red, src, mode), GeneratedFrom::Return);
            InsertCKXSCheckDetail(s, o.retLines, o.retCs, src, r);
        } else {
            InsertCKJHCheck(s, o.ret, src, r, memo(red, src, mode), GeneratedFrom::Return);
            InsertCKJHCheckDetail(s, o.retLines, o.retCs, src, r, GeneratedFrom::Return);
        }
        return r;
    }
    void insertPay(const Session &s, const QString &src, const QString &p, const QString &memo, int payType) const
    {
        sale() ? InsertXSReceive(s, o.ret, src, p, memo, payType, false) : InsertJHPay(s, o.ret, src, p, memo, payType, false);
    }
    void insertPayLine(const Session &s, const QString &src, const QString &p, const QString &paid) const
    {
        sale() ? InsertXSReceiveDetail(s, o.ret, src, p, paid, QString(), false) : InsertJHPayDetail(s, o.ret, src, p, paid, QString(), false);
    }
    // The warehouse document settled in full by the return's payment: its settled amount is
    // stored negative, as the payment's line collates it and as a return settled at its own
    // approval or by a later payment stores it, so the open lists and the arrears reports find
    // nothing left of it.
    void settleStock(const Session &s, const QString &no, double amount) const
    {
        sale() ? AddCKXSCheckPayment(s, no, -amount, 0) : AddCKJHCheckPayment(s, no, -amount, 0);
    }
    // The partner's receivable/payable or advance falls by amount (rises when undone).
    void partnerBalance(const Session &s, const QString &partner, bool advance, double amount, bool undo) const
    {
        sale() ? UpdateClientBalance(s, partner, advance, amount, undo) : UpdateSupplierBalance(s, partner, advance, amount, undo);
    }
    // Money comes back from the supplier, goes back to the client.
    void accountBalance(const Session &s, const QString &account, double amount, bool undo) const
    {
        UpdateAccountBalance(s, account, sale() == undo, amount);
    }
    // The goods leave the store to the supplier or come back from the client (a red copy's
    // negative quantities move them the other way); the un-approval reverses the direction. What
    // goes back to the supplier moves the cost (cost says how).
    void postGoods(const Session &s, const QString &moduleNo, const QString &no, db::CostStep cost) const
    {
        const bool out = !sale();
        const bool undo = cost == db::CostStep::Unapproval;
        PostDetailStock(s, moduleNo, o.ret, o.retLines, o.retCs, no, out != undo ? 1 : 0, !sale(), cost);
    }
    // The return's own lines are carried out and the source order's returned quantities follow.
    void finishLines(const Session &s, const QString &no, const QString &sourceOrder, bool add) const
    {
        UpdateSourceOrderFinish(s, o.retLines, o.retCs, no, add ? 0 : 1, o.jxFlag, kOwnLines);
        if (!sourceOrder.trimmed().isEmpty())
            UpdateOrderReturnQty(s, o.returnKind, o.retLines, no, add);
    }

    // ---- steps

    Invalid validate(const Document &d) const
    {
        const Dataset &h = d.header();
        if (const Invalid blank = kinds::firstBlank(h, {{"OrderNo", "单据编号不能为空！"}, {"OrderDate", "开单日期不能为空！"}}); blank.failed())
            return blank;
        if (isBlank(h, o.partnerField))
            return {o.partnerMissing, o.partnerField};
        const int mode = h.value(0, QStringLiteral("SettleTypeFlag")).toInt();
        if ((mode == 1 || mode == 3) && isBlank(h, QStringLiteral("StoreNo")))
            return {QStringLiteral("清货或或货款结清时请选择仓库！"), QStringLiteral("StoreNo")};
        if (d.lines().isEmpty())
            return {QStringLiteral("单据明细不能为空！ "), QString(), Invalid::Part::Lines};
        if (mode == 2 && isBlank(h, QStringLiteral("PreAmount")))
            return {o.preMissing, QStringLiteral("RePayType")};
        if ((mode == 3 || mode == 2) && isBlank(h, QStringLiteral("RePayType")))
            return {o.accountMissing, QStringLiteral("RePayType")};
        return {};
    }

    void approve(Document &d) const
    {
        const Session &s = d.session();
        const Dataset &h = d.header();
        const QString no = d.number();
        const int mode = h.value(0, QStringLiteral("SettleTypeFlag")).toInt();
        const QString partner = h.value(0, o.partnerField).toString(), account = text(h, "RePayType"), source = text(h, "ReturnOrderNo");
        const double amount = number(h, "Amount"), pre = number(h, "PreAmount");
        QString r;
        if (mode == 1 || mode == 3) {
            r = insertStock(s, no, mode, false);
            UpdateOrderField(s, o.ret, no, o.stockLink, r);
            postGoods(s, d.kind().moduleNo, no, db::CostStep::Approval);
            if (mode == 1)
                partnerBalance(s, partner, false, amount, false);
            finishLines(s, no, source, true);
        }
        if (mode == 2) {
            const QString p = newNumber(s, o.pay);
            insertPay(s, no, p, memo(false, no, mode), 2);
            UpdateOrderField(s, o.ret, no, o.payLink, p);
            accountBalance(s, account, pre, false);
            partnerBalance(s, partner, true, pre, false);
        } else if (mode == 3) {
            const QString p = newNumber(s, o.pay);
            insertPay(s, no, p, memo(false, no, mode), 1);
            insertPayLine(s, no, p, r);
            UpdateOrderField(s, o.ret, no, o.payLink, p);
            UpdateOrderField(s, o.stock, r, o.payLink, p);
            accountBalance(s, account, amount, false);
            settleStock(s, r, amount);
        }
    }

    // The red copy: negated amounts and quantities with its colour x size rows (so the reversal
    // moves goods and cells alike), nothing carried out yet; ReturnQty is the order's, so it stays.
    QString makeRedCopy(const Session &s, const QString &no) const
    {
        const QString red = newNumber(s, o.ret);
        kinds::copyRed(s, o.ret, o.retLines, QStringLiteral("GoodsNo"), no, red, o.negatedHeader, o.negatedLines);
        s.db().exec(QStringLiteral("UPDATE %1 SET FinishFlag=0 WHERE OrderNo=?").arg(o.ret), Params{red});
        s.db().exec(QStringLiteral("UPDATE %1 SET InStoreQty=0 WHERE OrderNo=?").arg(o.retLines), Params{red});
        CopyDocumentRows(s, o.retCs, no, red,
                         {{QStringLiteral("OrderNo"), QStringLiteral(":to")},
                          {QStringLiteral("Quantity"), QStringLiteral("-d.Quantity")},
                          {QStringLiteral("InStoreQty"), QStringLiteral("0")}});
        return red;
    }

    QString redReverse(Document &d) const
    {
        const Session &s = d.session();
        const Dataset &h = d.header();
        const QString no = d.number();
        const int mode = h.value(0, QStringLiteral("SettleTypeFlag")).toInt();
        const QString partner = h.value(0, o.partnerField).toString(), account = text(h, "RePayType"), source = text(h, "ReturnOrderNo");
        const QString red = makeRedCopy(s, no);
        const double redAmount = -number(h, "Amount"), redPre = -number(h, "PreAmount");
        // A 货款结清 payment reversed on its own already gave the partner the goods' credit: the
        // red return-out or return-in takes it off as a 清货 one does.
        const bool payReversed = mode == 3 && IsBillOrderFlagSet(s, o.pay, QStringLiteral("HasRed"), no);
        QString redStock;
        if (mode == 1 || mode == 3) {
            // A warehouse document already reversed on its own is not reversed again: its red copy
            // has taken the order's returned quantities down already, and nothing is taken of the
            // red lines.
            if (!IsBillOrderFlagSet(s, o.stock, QStringLiteral("HasRed"), no)) {
                redStock = insertStock(s, red, mode, true);
                postGoods(s, d.kind().moduleNo, red, db::CostStep::Average);
                if (mode == 1 || payReversed)
                    partnerBalance(s, partner, false, redAmount, false);
                SetOrderHasRed(s, o.stock, GetOrderFieldValue(s, o.ret, o.stockLink, no));
                finishLines(s, red, source, true);
            }
        }
        if (mode == 2 && !IsBillOrderFlagSet(s, o.pay, QStringLiteral("HasRed"), no)) {
            const QString p = newNumber(s, o.pay);
            insertPay(s, red, p, memo(true, red, mode), 2);
            SetOrderHasRed(s, o.pay, GetOrderFieldValue(s, o.ret, o.payLink, no));
            accountBalance(s, account, redPre, false);
            partnerBalance(s, partner, true, redPre, false);
        }
        if (mode == 3 && !payReversed) {
            const QString p = newNumber(s, o.pay);
            // Without a red warehouse document of this reversal the red payment collates the
            // return's own.
            const QString paid = redStock.isEmpty() ? GetOrderFieldValue(s, o.ret, o.stockLink, no) : redStock;
            insertPay(s, red, p, memo(true, red, mode), 1);
            insertPayLine(s, red, p, paid);
            SetOrderHasRed(s, o.pay, GetOrderFieldValue(s, o.ret, o.payLink, no));
            accountBalance(s, account, redAmount, false);
            if (!redStock.isEmpty())
                settleStock(s, redStock, redAmount);
        }
        return red;
    }

    const kinds::MoneySide &money() const { return sale() ? kinds::salesMoney() : kinds::purchaseMoney(); }

    // The warehouse document it generated is reversed with it: not while a payment collates it.
    void beforeRed(Document &d) const
    {
        const int mode = d.header().value(0, QStringLiteral("SettleTypeFlag")).toInt();
        if (mode == 1 || mode == 3)
            kinds::refuseWhileGeneratedCollated(d.session(), money(), d.header().value(0, o.stockLink).toString(), true);
    }

    // Never more of the order back than was received (delivered) and not returned yet.
    void beforeApprove(Document &d) const
    {
        kinds::refuseReturnBeyondDone(d.session(), sale() ? kinds::salesReturned() : kinds::purchaseReturned(), o.retLines, o.retCs, d.number(),
                                      kinds::OrderLink::Return);
    }

    // A return whose own warehouse document was reversed alone is reversed, not un-approved; a
    // return carried out by a warehouse document taken over from it stays approved.
    void beforeUnapprove(Document &d) const
    {
        const int mode = d.header().value(0, QStringLiteral("SettleTypeFlag")).toInt();
        if (mode == 1 || mode == 3) {
            kinds::refuseUnapprovalAfterGeneratedRed(d, o.stock, o.stockLink, o.stockCaption);
            kinds::refuseWhileGeneratedCollated(d.session(), money(), d.header().value(0, o.stockLink).toString(), false);
        }
        // In every mode: its own generated warehouse document (modes 1 and 3) goes with it.
        const QString generated = mode == 1 || mode == 3 ? d.header().value(0, o.stockLink).toString() : QString();
        if (kinds::fulfilledByOthers(d.session(), o.retLines, QStringLiteral("InStoreQty"), d.number(), o.stockLines, generated))
            refuse(o.doneRefusal);
    }

    void unapprove(Document &d) const
    {
        const Session &s = d.session();
        const Dataset &h = d.header();
        const QString no = d.number();
        const int mode = h.value(0, QStringLiteral("SettleTypeFlag")).toInt();
        const QString partner = h.value(0, o.partnerField).toString(), account = text(h, "RePayType"), source = text(h, "ReturnOrderNo");
        const double amount = number(h, "Amount"), pre = number(h, "PreAmount");
        QStringList links;
        if (mode == 1 || mode == 3) {
            DeleteOrderRowsCS(s, o.stock, o.stockLines, o.stockCs, QStringLiteral("OrderNo"), GetOrderFieldValue(s, o.ret, o.stockLink, no), true);
            links << o.stockLink;
            postGoods(s, d.kind().moduleNo, no, db::CostStep::Unapproval);
            if (mode == 1)
                partnerBalance(s, partner, false, amount, true);
            finishLines(s, no, source, false);
        }
        if (mode == 2 || mode == 3) {
            const QString p = GetOrderFieldValue(s, o.ret, o.payLink, no);
            if (IsOrderFlagSet(s, o.pay, QStringLiteral("HasRed"), p)) {
                // Reversed on its own: the copy gave the partner the goods' credit, which the
                // deleted return-out or return-in takes off again.
                kinds::deleteRedCopyOfGenerated(s, o.pay, o.payLines, no, p);
                if (mode == 3)
                    partnerBalance(s, partner, false, amount, true);
            } else {
                accountBalance(s, account, mode == 2 ? pre : amount, true);
                if (mode == 2)
                    partnerBalance(s, partner, true, pre, true);
            }
            DeleteOrderRows(s, o.pay, o.payLines, QStringLiteral("OrderNo"), p, true);
            links << o.payLink;
        }
        if (!links.isEmpty())
            UpdateOrderFields(s, o.ret, no, links, QString());
    }
};

} // namespace returns_private
} // namespace

DocumentKind makeReturnKind(const ReturnSide &side)
{
    using namespace returns_private;
    const auto r = std::make_shared<Return>(Return{side});
    DocumentKind k;
    k.side = side.side;
    k.caption = side.caption;
    k.headerTable = side.ret;
    k.lineTable = side.retLines;
    k.csTable = side.retCs;
    k.billName = side.ret;
    k.linkFields = {side.stockLink, side.payLink};
    kinds::bindLife(k, r);
    k.beforeApprove = [r](Document &d) { r->beforeApprove(d); };
    k.beforeRed = [r](Document &d) { r->beforeRed(d); };
    return k;
}

namespace {
namespace returns_private {

// What the take-over of an order into a return reads on each side.
struct TakeOverSide {
    const char *order = nullptr, *orderLines = nullptr, *orderCs = nullptr;
    const char *partnerField = nullptr, *partnerName = nullptr, *partnerTable = nullptr;
    const char *done = nullptr;         // InStoreQty: what of the order line was received (delivered)
    const char *goodsAmount = nullptr;  // BuyAmount / SaleAmount
    const char *memo = nullptr;         // 由进货订单《
    bool costAmount;          // the line's cost amount at the goods' cost price (its CKPrice stays unwritten)
    const char *stock = nullptr;        // the warehouse documents that carry returns out (in): CKJHCheck
    const char *returnLines = nullptr;  // the return lines they name, which name the order's: JHReOrderDetail
};

const TakeOverSide &takeOverSide(const Document &d)
{
    static const TakeOverSide purchase{"JHOrder", "JHOrderDetail", "JHOrderDetailCS", "SupplierNo", "SupplierName", "JBSupplier",
                                       "InStoreQty", "BuyAmount", "由进货订单《", false, "CKJHCheck", "JHReOrderDetail"};
    static const TakeOverSide sale{"XSOrder", "XSOrderDetail", "XSOrderDetailCS", "ClientNo", "ClientName", "JBClient",
                                   "OutStoreQty", "SaleAmount", "由销售订单《", true, "CKXSCheck", "XSReOrderDetail"};
    return d.kind().side == DocumentKind::Side::Sale ? sale : purchase;
}

void setIf(Dataset &ds, const QString &field, const QVariant &v)
{
    if (ds.hasField(field))
        ds.setValue(field, v);
}

} // namespace returns_private
} // namespace

QString ReturnSourceCondition(const Document &d)
{
    using namespace returns_private;
    const Dataset &h = d.header();
    const QString partner = QLatin1String(takeOverSide(d).partnerField);
    QString where = QStringLiteral(" 1=1 ");
    if (!kinds::isBlank(h, partner))
        where = QStringLiteral(" a.") + partner + QLatin1Char('=') + sql::quote(h.value(0, partner).toString()) + QLatin1Char(' ');
    if (!kinds::isBlank(h, QStringLiteral("StoreNo")))
        where += QStringLiteral(" And a.StoreNo=") + sql::quote(h.value(0, QStringLiteral("StoreNo")).toString()) + QLatin1Char(' ');
    return where + QStringLiteral(" And COALESCE(a.StopFlag,0)=0 And a.CheckFlag=1 And COALESCE(a.RedFlag,0)<>1 and COALESCE(a.HasRed,0)<>1 ");
}

ReturnTakeOver FillReturnFromOrder(Document &d, const QString &orderNo)
{
    using namespace returns_private;
    if (d.editState() != Document::EditState::New)
        kinds::refuse(QStringLiteral("单据不是新增单据，不能选单号"));
    const TakeOverSide &o = takeOverSide(d);
    Connection &c = d.db();
    const Dataset order = c.query(QStringLiteral("SELECT a.*, b.%1, st.StoreName, dp.DepartmentName, e.EmployeeName FROM %2 a "
                                                 "LEFT JOIN %3 b ON b.%4=a.%4 LEFT JOIN JBStore st ON st.StoreNo=a.StoreNo "
                                                 "LEFT JOIN JBDepartMent dp ON dp.DepartmentNo=a.DepartmentNo "
                                                 "LEFT JOIN JBEmployee e ON e.EmployeeNo=a.EmployeeNo WHERE a.OrderNo=?")
                                      .arg(QLatin1String(o.partnerName), QLatin1String(o.order), QLatin1String(o.partnerTable),
                                           QLatin1String(o.partnerField)),
                                  Params{orderNo});
    Dataset &lines = d.lines();
    Dataset &cs = d.colorSize();
    lines.suspendHandlers();
    cs.suspendHandlers();
    struct Resume {
        Dataset &l, &c;
        ~Resume()
        {
            l.resumeHandlers();
            c.resumeHandlers();
        }
    } resume{lines, cs};
    lines.clear();
    cs.clear();
    if (order.isEmpty())
        return ReturnTakeOver::NoSuchOrder;
    kinds::takeOverHeader(d, order, {QStringLiteral("Discount"), QStringLiteral("TaxRate")}, o.memo, orderNo);
    setIf(d.header(), QStringLiteral("ReturnOrderNo"), orderNo);
    d.header().post();

    // What was received and not yet returned is what can go back, on the quantity grid.
    const Dataset received = c.query(QStringLiteral("SELECT a.SerialNo, a.GoodsNo, g.GoodsCode, g.GoodsName, g.CSOptions, g.BarCode, g.Model, g.BaseUnit, "
                                                    "g.SmallUnit, g.BigUnit, g.BigUnitQty, g.SmallUnitQty, g.ProduceArea, g.ProduceName, "
                                                    "%3 AS OpenQty, a.OrigPrice, a.Price, a.Discount, "
                                                    "a.TaxRate, a.Unit, a.MixUnit, a.UnitRate, a.UnitPrice, COALESCE(g.CostPrice,0) AS CostPrice "
                                                    "FROM %2 a LEFT JOIN JBGoods g ON g.GoodsNo=a.GoodsNo "
                                                    "WHERE a.OrderNo=? AND COALESCE(a.%1,0)<>0 ORDER BY a.SerialNo")
                                         .arg(QLatin1String(o.done), QLatin1String(o.orderLines),
                                              db::quantityOnGridSql(QStringLiteral("COALESCE(a.%1,0)-COALESCE(a.ReturnQty,0)").arg(QLatin1String(o.done)))),
                                     Params{orderNo});
    if (received.isEmpty())
        return ReturnTakeOver::NothingReceived;
    // Per colour x size what was received less what the approved warehouse documents of its
    // returns carried back, as ReturnQty counts it for the line.
    const QString stock = QLatin1String(o.stock);
    // A cell whose returns reach what was received, at the quantity precision, has nothing left.
    const Dataset cells = c.query(QStringLiteral("SELECT a.SerialNo, a.ColorNo, b.ColorName, a.SizeNo, z.SizeName, %6 AS OpenQty "
                                                 "FROM %2 a JOIN %3 l ON l.OrderNo=a.OrderNo AND l.SerialNo=a.SerialNo "
                                                 "LEFT JOIN (SELECT r.OrderSerialNo AS SerialNo, y.ColorNo, y.SizeNo, SUM(COALESCE(y.Quantity,0)) AS Q "
                                                 "FROM %4DetailCS y JOIN %4Detail w ON w.OrderNo=y.OrderNo AND w.SerialNo=y.SerialNo "
                                                 "JOIN %4 h ON h.OrderNo=w.OrderNo JOIN %5 r ON r.OrderNo=w.RelatedOrderNo AND r.SerialNo=w.OrderSerialNo "
                                                 "WHERE h.CheckFlag=1 AND r.RelateOrderNo=:no GROUP BY r.OrderSerialNo, y.ColorNo, y.SizeNo) x "
                                                 "ON x.SerialNo=a.SerialNo AND x.ColorNo=a.ColorNo AND x.SizeNo=a.SizeNo "
                                                 "LEFT JOIN JBColor b ON b.ColorNo=a.ColorNo LEFT JOIN JBSize z ON z.SizeNo=a.SizeNo "
                                                 "WHERE a.OrderNo=:no AND COALESCE(l.%1,0)<>0 AND NOT (%7) "
                                                 "ORDER BY a.SerialNo, a.ColorNo, a.SizeNo")
                                      .arg(QLatin1String(o.done), QLatin1String(o.orderCs), QLatin1String(o.orderLines), stock,
                                           QLatin1String(o.returnLines),
                                           db::quantityOnGridSql(QStringLiteral("COALESCE(a.%1,0)-COALESCE(x.Q,0)").arg(QLatin1String(o.done))),
                                           db::quantityReachesSql(QStringLiteral("COALESCE(x.Q,0)"), QStringLiteral("COALESCE(a.%1,0)").arg(QLatin1String(o.done)))),
                                  NamedParams{{QStringLiteral("no"), orderNo}});
    int cell = 0;
    for (int r = 0; r < received.rowCount(); ++r) {
        const int serial = r + 1;
        const int sourceSerial = received.value(r, QStringLiteral("SerialNo")).toInt();
        double q = qMax(0.0, received.value(r, QStringLiteral("OpenQty")).toDouble());
        while (cell < cells.rowCount() && cells.value(cell, QStringLiteral("SerialNo")).toInt() < sourceSerial)
            ++cell;
        // Goods kept without colours and sizes carry their generic cell too.
        double sum = 0;
        bool any = false;
        for (; cell < cells.rowCount() && cells.value(cell, QStringLiteral("SerialNo")).toInt() == sourceSerial; ++cell) {
            any = true;
            kinds::appendTakenOverCell(cs, d.number(), serial, received.value(r, QStringLiteral("GoodsNo")), cells, cell);
            sum += cells.value(cell, QStringLiteral("OpenQty")).toDouble();
        }
        if (any)
            q = db::OnQuantityGrid(sum);
        kinds::appendTakenOverLine(lines, d.number(), serial, received, r, q, QLatin1String(o.goodsAmount));
        // A returned sale comes back at the goods' cost.
        if (o.costAmount)
            setIf(lines, QStringLiteral("CKAmount"), q * received.value(r, QStringLiteral("CostPrice")).toDouble());
        setIf(lines, QStringLiteral("RelateOrderNo"), orderNo);
        setIf(lines, QStringLiteral("OrderSerialNo"), sourceSerial);
        lines.post();
    }
    return ReturnTakeOver::Filled;
}

} // namespace tavro::documents
