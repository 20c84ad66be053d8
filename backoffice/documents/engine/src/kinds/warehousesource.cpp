/*
 * Guards what a warehouse document may take over from an order or a return, and what may come back
 * of an order. The first functions build the picker's condition, check a document's source against
 * the same rules, and clear an order prepayment that another document already carries. The rest
 * compares received or delivered quantities with returned ones: a ReturnedSide supplies one side's
 * tables and texts, firstBelowReturned queries for the first order line or cell that would go
 * below zero, and the two refusing functions word its row as a message. That query reads the
 * document's lines from the database, so they must be stored before either function is called.
 */
#include "warehousesource.h"

#include "kindsupport.h"
#include "tavro/database/quantity.h"

#include "tavro/database/quantity.h"
#include "tavro/platform/sqltext.h"

namespace tavro::documents::kinds {

QString offeredSourceCondition(const Dataset &header, const QString &partnerField)
{
    // Each later piece begins with And, so a condition has to stand in front even when the partner
    // is blank; a given partner replaces this one.
    QString where = QStringLiteral(" 1=1 ");
    if (!isBlank(header, partnerField))
        where = QStringLiteral(" a.") + partnerField + QLatin1Char('=') + sql::quote(header.value(0, partnerField).toString()) + QLatin1Char(' ');
    // A blank store adds no condition, so sources of all stores are offered.
    if (!isBlank(header, QStringLiteral("StoreNo")))
        where += QStringLiteral(" And a.StoreNo=") + sql::quote(header.value(0, QStringLiteral("StoreNo")).toString()) + QLatin1Char(' ');
    // A null finish, stop or red flag counts as not set, while a null CheckFlag fails the
    // comparison and keeps the source out.
    return where + QStringLiteral(" And COALESCE(a.FinishFlag,0)=0 And COALESCE(a.StopFlag,0)=0 And a.CheckFlag=1 And "
                                  "COALESCE(a.RedFlag,0)<>1 and COALESCE(a.HasRed,0)<>1 ");
}

// Returns at the first rule broken, in the order existence, approval and reversal, finished,
// stopped, partner, store. The result carries the message and the name of the field at fault; an
// empty one means the source is accepted.
Invalid checkOfferedSource(const Document &d, const OfferedSource &rule)
{
    const Dataset &h = d.header();
    const QString billOrderNo = QStringLiteral("BillOrderNo");
    if (isBlank(h, billOrderNo) || !h.hasField(QStringLiteral("InOutTypeNo")))
        return {};
    const int type = h.value(0, QStringLiteral("InOutTypeNo")).toInt();
    // A null type reads as 0 and leaves here too, so no source is looked up for it.
    if (type != 1 && type != 2)
        return {};
    const QString source = h.value(0, billOrderNo).toString().trimmed();
    const QString partnerField = QLatin1String(rule.partnerField);
    const QString caption = QString::fromUtf8(type == 1 ? rule.orderCaption : rule.returnCaption);
    // Table and column names cannot be bound as parameters and are filled in from the rule; the
    // order number typed by the user is bound.
    const Dataset src = d.db().query(QStringLiteral("SELECT %1, StoreNo, CheckFlag, FinishFlag, StopFlag, RedFlag, HasRed FROM %2 WHERE OrderNo=?")
                                         .arg(partnerField, QLatin1String(type == 1 ? rule.orderTable : rule.returnTable)),
                                     Params{source});
    const QString named = QStringLiteral("该单引用的") + caption + QStringLiteral("《") + source + QStringLiteral("》");
    if (src.isEmpty())
        return {named + QStringLiteral("不存在！"), billOrderNo};
    // A null flag reads as 0 and so counts as not set, as COALESCE does in the picker's condition.
    auto flag = [&](const char *f) { return src.value(0, QLatin1String(f)).toInt() == 1; };
    const QString verb = QString::fromUtf8(rule.verb);
    if (!flag("CheckFlag") || flag("RedFlag") || flag("HasRed"))
        return {named + QStringLiteral("未审核或已冲红，不能") + verb + QStringLiteral("！"), billOrderNo};
    if (flag("FinishFlag"))
        return {named + QStringLiteral("已完成，不能再") + verb + QStringLiteral("！"), billOrderNo};
    if (flag("StopFlag"))
        return {named + QStringLiteral("已终止，不能再") + verb + QStringLiteral("！"), billOrderNo};
    if (src.text(partnerField) != h.value(0, partnerField).toString())
        return {named + QStringLiteral("不是该") + QString::fromUtf8(rule.partnerCaption) + QStringLiteral("的单据！"), partnerField};
    // A source without a store leaves the store to the document.
    const QString store = src.text(QStringLiteral("StoreNo"));
    // A blank store in the header reads as empty text, so a source that has a store refuses a
    // document without one.
    if (!store.isEmpty() && store != h.value(0, QStringLiteral("StoreNo")).toString())
        return {named + QStringLiteral("不是该仓库的单据！"), QStringLiteral("StoreNo")};
    return {};
}

// Changes the header in memory only. For example, an order with 500 prepaid gives 500 to its first
// document; when a second one with the same BillOrderNo comes through here, the query finds the
// first and the second is set to 0.
void dropUncarriedPrepay(Document &d, bool settledOnly)
{
    Dataset &h = d.header();
    const QString pre = QStringLiteral("OrderPreAmt");
    if (h.isEmpty() || !h.hasField(pre) || h.value(0, pre).toDouble() == 0)
        return;
    // Any CollateType but 1, null included, loses the prepayment at once, whether or not another
    // document carries it.
    if (settledOnly && h.value(0, QStringLiteral("CollateType")).toInt() != 1) {
        h.setValue(0, pre, 0);
        return;
    }
    // The first document of the order carries its prepayment; a copy or a second take-over not.
    if (isBlank(h, QStringLiteral("BillOrderNo")))
        return;
    // The document's own number is left out, or saving it again would find its own stored row and
    // drop the prepayment it rightly carries. Documents whose prepayment is null or 0 do not count
    // as carriers.
    const QString others = QStringLiteral("SELECT OrderNo FROM %1 WHERE BillOrderNo=? AND OrderNo<>? AND COALESCE(OrderPreAmt,0)<>0 LIMIT 1")
                               .arg(d.kind().headerTable);
    if (!d.db().query(others, Params{h.value(0, QStringLiteral("BillOrderNo")).toString(), d.number()}).isEmpty())
        h.setValue(0, pre, 0);
}

} // namespace tavro::documents::kinds

namespace tavro::documents::kinds {

const ReturnedSide &purchaseReturned()
{
    // The values are matched to the members of ReturnedSide by position, so a member added or
    // moved there must be added or moved here and in salesReturned. Being static, the object
    // outlives each reference handed out.
    static const ReturnedSide r{"JHOrder", "JHOrderDetail", "JHOrderDetailCS", "InStoreQty", "CKJHCheck", "CKJHCheckDetail", "CKJHCheckDetailCS",
                                "JHReOrderDetail", "已入库", "采购退货出库单"};
    return r;
}

const ReturnedSide &salesReturned()
{
    static const ReturnedSide r{"XSOrder", "XSOrderDetail", "XSOrderDetailCS", "OutStoreQty", "CKXSCheck", "CKXSCheckDetail", "CKXSCheckDetailCS",
                                "XSReOrderDetail", "已出库", "销售退货入库单"};
    return r;
}

namespace {

// The order lines and cells that the stored document's lines (and cells) name, with what the
// document holds of each, whose open quantity (received less returned, less the document's own
// when it takes back) falls below zero: the first in line order, with its order line and the
// open quantity before the document.
Dataset firstBelowReturned(const Session &s, const ReturnedSide &r, const QString &lines, const QString &cs, const QString &no, OrderLink link,
                           bool ordersLocked = false)
{
    Connection &c = s.db();
    auto l = [](const char *t) { return QLatin1String(t); };
    QString map;  // per stored line: SN, G, K (order), S (order line), Q
    // Each branch yields the same five columns, so the queries below need not know the link. Lines
    // that name no order are left out, as there is nothing to compare them with.
    switch (link) {
    case OrderLink::Return:
        map = QStringLiteral("SELECT d.SerialNo AS SN, d.GoodsNo AS G, d.RelateOrderNo AS K, d.OrderSerialNo AS S, d.Quantity AS Q FROM %1 d "
                             "WHERE d.OrderNo=:no AND COALESCE(d.RelateOrderNo,'')<>''")
                  .arg(lines);
        break;
    // Two steps lead to the order: the warehouse line names a return line, and that return line
    // names the order line.
    case OrderLink::ReturnIn:
        map = QStringLiteral("SELECT d.SerialNo AS SN, d.GoodsNo AS G, x.RelateOrderNo AS K, x.OrderSerialNo AS S, d.Quantity AS Q FROM %1 d "
                             "JOIN %2 x ON x.OrderNo=d.RelatedOrderNo AND x.SerialNo=d.OrderSerialNo WHERE d.OrderNo=:no AND COALESCE(x.RelateOrderNo,'')<>''")
                  .arg(lines, l(r.returnLines));
        break;
    // The order is in RelatedOrderNo here, but in RelateOrderNo on return lines; the two names are
    // easily confused.
    case OrderLink::Delivery:
        map = QStringLiteral("SELECT d.SerialNo AS SN, d.GoodsNo AS G, d.RelatedOrderNo AS K, d.OrderSerialNo AS S, d.Quantity AS Q FROM %1 d "
                             "WHERE d.OrderNo=:no AND COALESCE(d.RelatedOrderNo,'')<>''")
                  .arg(lines);
        break;
    }
    // The lock comes before the quantities are read, so that two documents of one order cannot
    // both pass on the same open quantity. Locking in OrderNo order keeps two sessions with
    // several orders in common from waiting on each other. A driver without such a clause gives
    // empty text and the step is skipped.
    const QString lock = c.driver().lockRowsClause();
    if (!lock.isEmpty() && !ordersLocked)
        c.query(QStringLiteral("SELECT OrderNo FROM %1 WHERE OrderNo IN (SELECT K FROM (%2) m) ORDER BY OrderNo").arg(l(r.order), map) + lock,
                NamedParams{{QStringLiteral("no"), no}});
    // Under the orders' lock: where no return names any of them, nothing was returned of them, and
    // the whole comparison below is spared.
    if (c.scalar(QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM %1 x WHERE x.RelateOrderNo IN (SELECT K FROM (%2) m)) THEN 1 ELSE 0 END")
                     .arg(l(r.returnLines), map),
                 NamedParams{{QStringLiteral("no"), no}})
            .toInt()
        == 0)
        return Dataset();
    // A receipt or delivery undone can only fall below what came back of lines that have returns
    // at all; most have none, and the full check is spared.
    if (link == OrderLink::Delivery
        && c.query(QStringLiteral("SELECT o.OrderNo FROM (%1) m JOIN %2 o ON o.OrderNo=m.K AND o.SerialNo=m.S WHERE COALESCE(o.ReturnQty,0)<>0 LIMIT 1")
                       .arg(map, l(r.orderLines)),
                   NamedParams{{QStringLiteral("no"), no}})
               .isEmpty())
        return {};
    // Put between AS and the opening bracket of each named subquery below.
    const QString m = c.driver().materializedClause();
    // Per order cell what the approved warehouse documents of the order's returns carried back.
    const QString back = QStringLiteral("SELECT x.RelateOrderNo AS K, x.OrderSerialNo AS S, y.ColorNo, y.SizeNo, SUM(COALESCE(y.Quantity,0)) AS Q "
                                        "FROM %1 y JOIN %2 w ON w.OrderNo=y.OrderNo AND w.SerialNo=y.SerialNo JOIN %3 h ON h.OrderNo=w.OrderNo "
                                        "JOIN %4 x ON x.OrderNo=w.RelatedOrderNo AND x.SerialNo=w.OrderSerialNo "
                                        "WHERE h.CheckFlag=1 AND x.RelateOrderNo IN (SELECT K FROM a) GROUP BY x.RelateOrderNo, x.OrderSerialNo, y.ColorNo, y.SizeNo")
                             .arg(l(r.stockCs), l(r.stockLines), l(r.stock), l(r.returnLines));
    // Quantities are summed per order line first: with 5 open, two lines of 3 and 4 pass singly
    // but together give 5-7=-2. With 10 received, 6 returned and 5 in the document, 10-6-5=-1
    // yields a row whose OpenQty is 4. The document's own quantity is subtracted here, so a return
    // must not be counted as returned yet, and a receipt being undone must still be counted as
    // received. Subquery t reads a and has to follow it.
    return c.query(
        QStringLiteral("WITH m AS %1(%2), "
                       "a AS %1(SELECT K, S, MIN(SN) AS SN, MIN(G) AS G, SUM(COALESCE(Q,0)) AS Q FROM m GROUP BY K, S), "
                       "b AS %1(SELECT m.K, m.S, c.ColorNo, c.SizeNo, MIN(m.SN) AS SN, MIN(m.G) AS G, SUM(COALESCE(c.Quantity,0)) AS Q "
                       "FROM %3 c JOIN m ON m.SN=c.SerialNo WHERE c.OrderNo=:no GROUP BY m.K, m.S, c.ColorNo, c.SizeNo), "
                       "t AS %1(%4) "
                       "SELECT q.SN, q.K, q.S, g.GoodsCode, g.GoodsName, q.OpenQty FROM ("
                       "SELECT a.SN, a.K, a.S, a.G, COALESCE(o.%5,0)-COALESCE(o.ReturnQty,0) AS OpenQty FROM a JOIN %6 o ON o.OrderNo=a.K AND o.SerialNo=a.S "
                       "WHERE %8 "
                       "UNION ALL "
                       "SELECT b.SN, b.K, b.S, b.G, COALESCE(o.%5,0)-COALESCE(t.Q,0) FROM b JOIN %7 o ON o.OrderNo=b.K AND o.SerialNo=b.S "
                       "AND o.ColorNo=b.ColorNo AND o.SizeNo=b.SizeNo LEFT JOIN t ON t.K=b.K AND t.S=b.S AND t.ColorNo=b.ColorNo AND t.SizeNo=b.SizeNo "
                       "WHERE %9) q "
                       "LEFT JOIN JBGoods g ON g.GoodsNo=q.G ORDER BY q.SN LIMIT 1")
            .arg(m, map, cs, back, l(r.done), l(r.orderLines), l(r.orderCs),
                 // Returned beyond what was carried out, at the quantity precision.
                 db::belowZeroQuantitySql(QStringLiteral("COALESCE(o.%1,0)-COALESCE(o.ReturnQty,0)-a.Q").arg(l(r.done))),
                 db::belowZeroQuantitySql(QStringLiteral("COALESCE(o.%1,0)-COALESCE(t.Q,0)-b.Q").arg(l(r.done)))),
        NamedParams{{QStringLiteral("no"), no}});
}

} // namespace

void refuseReturnBeyondDone(const Session &s, const ReturnedSide &r, const QString &lines, const QString &cs, const QString &no, OrderLink link)
{
    const Dataset first = firstBelowReturned(s, r, lines, cs, no, link);
    if (first.isEmpty())
        return;
    // OpenQty leaves out this document's quantity and can itself be negative, so it is shown as 0
    // at least: 10 received and 6 returned shows 4, 3 received and 5 returned shows 0. All four
    // texts go into one arg call, so a percent sign in a goods name is not taken for a
    // placeholder.
    refuse(QStringLiteral("商品\"[%1]%2\" 的退货数量超过了%3未退货的数量（%4），不能审核！")
               .arg(first.text(QStringLiteral("GoodsCode")), first.text(QStringLiteral("GoodsName")), QString::fromUtf8(r.doneName),
                    QString::number(qMax(0.0, db::OnQuantityGrid(first.toDouble(QStringLiteral("OpenQty")))), 'g', 12)));
}

void refuseUndoBelowReturned(const Session &s, const ReturnedSide &r, const QString &no, bool red, bool ordersLocked)
{
    // A receipt or delivery is itself stored in the side's stock tables, so its lines and cells
    // come from there and not from the caller.
    const QString lines = QLatin1String(r.stockLines), cs = QLatin1String(r.stockCs);
    const Dataset first = firstBelowReturned(s, r, lines, cs, no, OrderLink::Delivery, ordersLocked);
    if (first.isEmpty())
        return;
    // The latest return-in (return-out) still standing that carried back goods of that order line.
    const QString in = s.db()
                           .scalar(QStringLiteral("SELECT MAX(h.OrderNo) FROM %1 h JOIN %2 w ON w.OrderNo=h.OrderNo "
                                                  "JOIN %3 x ON x.OrderNo=w.RelatedOrderNo AND x.SerialNo=w.OrderSerialNo "
                                                  "WHERE h.CheckFlag=1 AND h.InOutTypeNo=2 AND COALESCE(h.RedFlag,0)<>1 AND COALESCE(h.HasRed,0)<>1 "
                                                  "AND x.RelateOrderNo=? AND x.OrderSerialNo=?")
                                       .arg(QLatin1String(r.stock), lines, QLatin1String(r.returnLines)),
                                   Params{first.value(0, QStringLiteral("K")), first.value(0, QStringLiteral("S"))})
                           .toString();
    // Only the first order line found is looked up, so once the named document is undone, a
    // further attempt may name another.
    refuse(QStringLiteral("该单的订单已有退货，请先%1对应的%2《%3》！")
               .arg(red ? QStringLiteral("冲红") : QStringLiteral("反审核"), QString::fromUtf8(r.returnInCaption), in));
}

} // namespace tavro::documents::kinds
