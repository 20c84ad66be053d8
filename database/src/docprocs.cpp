#include "tavro/database/stock.h"
#include "tavro/database/money.h"
#include "tavro/database/quantity.h"
#include "tavro/platform/packedrow.h"

#include "tavro/platform/dataset.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"

#include <algorithm>
#include <optional>

namespace tavro::db {

namespace {

const QString &ident(const QString &name)
{
    return sql::requireIdentifier(name);
}

// Locks the rows a SELECT reads, in the SELECT's order, where the engine locks rows.
void lockRows(Connection &conn, const QString &select, const NamedParams &params, const QString &of = {})
{
    const QString clause = conn.driver().lockRowsClause(of);
    if (clause.isEmpty())
        return;
    conn.query(select + clause, params);
}

// Effective quantity of each stored line: the sum of its colour x size rows when it has any,
// else its own Quantity.
QString lineQuantities(const QString &lines, const QString &cs)
{
    if (cs.isEmpty())
        return QStringLiteral("SELECT d.SerialNo, d.GoodsNo, COALESCE(d.Quantity,0) AS Q FROM %1 d WHERE d.OrderNo=:no AND COALESCE(d.GoodsNo,'')<>''")
            .arg(lines);
    // The cells summed per line in one pass, not looked up line by line: a count of thousands of
    // lines costs one scan of its cells.
    return QStringLiteral("SELECT d.SerialNo, d.GoodsNo, COALESCE(c.Q,d.Quantity,0) AS Q FROM %1 d LEFT JOIN (SELECT SerialNo, SUM(Quantity) AS Q "
                          "FROM %2 WHERE OrderNo=:no GROUP BY SerialNo) c ON c.SerialNo=d.SerialNo WHERE d.OrderNo=:no AND COALESCE(d.GoodsNo,'')<>''")
        .arg(lines, cs);
}

// What each stored line and each of its colour x size rows add to the goods totals: a row per
// cell of a line that has cells, the line's own Quantity for one without. Summed by goods it
// equals the lines' effective quantities, and each line's cells are looked up through their key,
// so no plan aggregates all the document's cells once per line.
QString goodsQuantities(const QString &lines, const QString &cs)
{
    if (cs.isEmpty())
        return lineQuantities(lines, cs);
    return QStringLiteral("SELECT d.GoodsNo, CASE WHEN c.SerialNo IS NULL THEN COALESCE(d.Quantity,0) ELSE COALESCE(c.Quantity,0) END AS Q "
                          "FROM %1 d LEFT JOIN %2 c ON c.OrderNo=d.OrderNo AND c.SerialNo=d.SerialNo WHERE d.OrderNo=:no AND COALESCE(d.GoodsNo,'')<>''")
        .arg(lines, cs);
}

// True for a document whose lines name one order line together (then summed before it changes).
// What each stored line adds to its goods' total, for a document that has each goods on one
// line only: its colour x size rows summed (their keys lead the table), or its own Quantity.
QString lineTotals(const QString &lines, const QString &cs)
{
    if (cs.isEmpty())
        return goodsQuantities(lines, cs);
    return QStringLiteral("SELECT d.GoodsNo, CASE WHEN c.SerialNo IS NULL THEN COALESCE(d.Quantity,0) ELSE c.Q END AS Q FROM %1 d "
                          "LEFT JOIN (SELECT SerialNo, SUM(COALESCE(Quantity,0)) AS Q FROM %2 WHERE OrderNo=:no GROUP BY SerialNo) c "
                          "ON c.SerialNo=d.SerialNo WHERE d.OrderNo=:no AND COALESCE(d.GoodsNo,'')<>''")
        .arg(lines, cs);
}

QString csCells(const QString &lines, const QString &cs)
{
    return QStringLiteral("SELECT d.GoodsNo, c.ColorNo, c.SizeNo, SUM(c.Quantity) AS Q, MIN(d.SerialNo) AS SN FROM %1 c "
                          "JOIN %2 d ON d.OrderNo=c.OrderNo AND d.SerialNo=c.SerialNo "
                          "WHERE c.OrderNo=:no AND COALESCE(d.GoodsNo,'')<>'' GROUP BY d.GoodsNo, c.ColorNo, c.SizeNo")
        .arg(cs, lines);
}

// An order is done when every line's fulfilled quantity reaches its ordered one at the quantity
// precision: 0.2 + 0.7 of 0.9 is done, though binary sums leave 0.8999999999999999.
void updateFinishFlags(Connection &conn, const OrderTarget &t, const QString &orderFilter, const NamedParams &params)
{
    conn.exec(QStringLiteral("UPDATE %1 SET FinishFlag=CASE WHEN EXISTS (SELECT 1 FROM %2 l WHERE l.OrderNo=%1.OrderNo "
                             "AND NOT (%3)) THEN 0 ELSE 1 END WHERE OrderNo IN (%4)")
                  .arg(t.header, t.lines,
                       quantityReachesSql(QStringLiteral("ABS(COALESCE(l.%1,0))").arg(t.column), QStringLiteral("ABS(COALESCE(l.Quantity,0))")),
                       orderFilter),
              params);
}

// What one look at a stored document tells its posting before anything is written.
struct DocumentShape {
    QString storeNo;
    bool lowers = false;   // a row may lower stock: only then can the posting refuse
    bool repeats = false;  // a goods is on more than one line: its cells are summed before they are written
    bool shared = false;   // lines name one order line together: they are summed before it changes
    bool sourced = false;  // a line names an order line it fulfils
    // The goods totals' upsert makes a new row without its cost, and the rows it returns tell
    // whether one needs its goods' cost given after: the goods are not looked up for every line
    // whose row is there.
    bool costAfter = false;
};

DocumentShape readShape(Connection &conn, const StockPosting &p, const QString &storeSource, bool fulfils);
StockRefusal postShaped(Connection &conn, const StockPosting &p, const DocumentShape &shape);
void fulfil(Connection &conn, int jxFlag, const QString &lines, const QString &cs, const QString &orderNo, int keyKind, int sign,
            std::optional<bool> shared);

// ---- P_UpdateCKStock (@OrderNo, @InOutFlag, @NegInFlag, @ChangCPrice, @JXFlag, @TableName,
// @IsUnCheck, @CheckMan, then our @CostStep (0 average, 1 approval, 2 un-approval) and
// @RefusalEndsAction (1: the caller rolls its action back on a refusal, so the posting keeps no
// savepoint of its own); out @ReturnMsg, @ReturnQty, @GoodsName)
void updateCKStock(Connection &conn, ProcedureCall &call)
{
    const QString orderNo = call.argText(0);
    const int inOut = call.argInt(1);
    const bool negCheck = call.argInt(2) == 1;
    const bool changeCost = call.argInt(3) == 1;
    const int jxFlag = call.argInt(4);
    const QString table = ident(call.argText(5));
    const int isUnCheck = call.argInt(6);
    const QString checkMan = call.argText(7);
    call.outputs = {0, 0.0, QString()};

    const QString lines = table + QStringLiteral("Detail");
    const QString cs = conn.tableExists(table + QStringLiteral("DetailCS")) ? table + QStringLiteral("DetailCS") : QString();
    const QStringList headerCols = conn.columnNames(table);
    QString storeCol = QStringLiteral("StoreNo");
    if (jxFlag == 12 && headerCols.contains(QStringLiteral("OutStoreNo"), Qt::CaseInsensitive))
        storeCol = QStringLiteral("OutStoreNo");
    else if (jxFlag == 13 && headerCols.contains(QStringLiteral("InStoreNo"), Qt::CaseInsensitive))
        storeCol = QStringLiteral("InStoreNo");

    StockPosting p;
    p.lines = lines;
    p.cs = cs;
    p.orderNo = orderNo;
    p.sign = inOut == 1 ? -1 : 1;
    p.refuseNegative = negCheck;
    p.updateCost = changeCost;
    p.costStep = static_cast<CostStep>(std::clamp(call.argInt(8), 0, 2));
    // Outside a transaction nothing would take the writes back.
    p.refusalEndsAction = call.argInt(9) == 1 && conn.inTransaction();
    p.takesBack = isUnCheck == 1 || p.costStep == CostStep::Unapproval;
    if (table.compare(QLatin1String("CKInitStore"), Qt::CaseInsensitive) == 0
        || table.compare(QLatin1String("SCInStoreOrder"), Qt::CaseInsensitive) == 0)
        p.priceColumn = QStringLiteral("CKPrice");
    // Warehouse documents taken over from orders fulfil the order lines they name.
    const bool fulfils = jxFlag >= 0 && jxFlag <= 3 && conn.columnNames(lines).contains(QStringLiteral("RelatedOrderNo"), Qt::CaseInsensitive);
    const DocumentShape shape = readShape(conn, p, QStringLiteral("SELECT %1 FROM %2 WHERE OrderNo=:no").arg(storeCol, table), fulfils);
    p.storeNo = shape.storeNo;
    const StockRefusal r = postShaped(conn, p, shape);
    if (r.refused) {
        call.outputs = {1, r.stock, r.goodsName};
        return;
    }
    // Typed documents name no order line: nothing to fulfil.
    if (fulfils && shape.sourced)
        fulfil(conn, jxFlag, lines, cs, orderNo, 1, (jxFlag == 0 || jxFlag == 3) ? p.sign : -p.sign, shape.shared);
    if (!checkMan.isEmpty() && isUnCheck == 0)
        conn.exec(QStringLiteral("UPDATE %1 SET CheckFlag=1, CheckMan=?, CheckDate=GetDate() WHERE OrderNo=?").arg(table),
                  Params{checkMan, orderNo});
    else if (!checkMan.isEmpty() && isUnCheck == 1)
        conn.exec(QStringLiteral("UPDATE %1 SET CheckFlag=0, CheckMan='', CheckDate=NULL WHERE OrderNo=?").arg(table), Params{orderNo});
}

// Makes sure the stock rows of one goods (and cell) exist, and locks them.
void ensureGoodsRow(Connection &conn, const QString &goodsNo, const QString &storeNo)
{
    conn.exec(QStringLiteral("INSERT INTO CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount) SELECT :store, :goods, 0, %1, 0 "
                             "WHERE NOT EXISTS (SELECT 1 FROM CKCurrStore WHERE StoreNo=:store AND GoodsNo=:goods) ON CONFLICT DO NOTHING")
                  .arg(goodsCost(QStringLiteral(":goods"))),
              NamedParams{{QStringLiteral("store"), storeNo}, {QStringLiteral("goods"), goodsNo}});
    lockRows(conn, QStringLiteral("SELECT GoodsNo FROM CKCurrStore WHERE StoreNo=:store AND GoodsNo=:goods"),
             NamedParams{{QStringLiteral("store"), storeNo}, {QStringLiteral("goods"), goodsNo}});
}

// P_InOutCurrStock (@GoodsNo, @StoreNo, @Quantity, @NegInFlag, @InOutFlag; out @ReturnMsg,
// @ReturnQty): one goods in one store; refused (nothing written) when an issue would make it
// negative and negative stock is checked; @ReturnQty is the stock on hand.
void inOutCurrStock(Connection &conn, ProcedureCall &call)
{
    const QString goods = call.argText(0), store = call.argText(1);
    const double delta = call.argInt(4) == 1 ? -call.argDouble(2) : call.argDouble(2);
    ensureGoodsRow(conn, goods, store);
    const double onHand = conn.scalar(QStringLiteral("SELECT COALESCE(Quantity,0) FROM CKCurrStore WHERE StoreNo=? AND GoodsNo=?"),
                                      Params{store, goods}).toDouble();
    if (call.argInt(3) == 1 && delta < 0 && BelowZeroQuantity(onHand + delta)) {
        call.outputs = {1, onHand};
        return;
    }
    conn.exec(QStringLiteral("UPDATE CKCurrStore SET Quantity=%1, Amount=%1*COALESCE(CostPrice,0) WHERE StoreNo=? AND GoodsNo=?")
                  .arg(quantityAddedSql(QStringLiteral("Quantity"), QStringLiteral("?"))),
              Params{delta, delta, store, goods});
    call.outputs = {0, OnQuantityGrid(onHand + delta)};
}

// P_InOutCurrStockCS (return @RetValue; @GoodsNo, @StoreNo, @ColorNo, @SizeNo, @Quantity,
// @NegInFlag, @InOutFlag): one colour x size cell; -1 = refused, nothing written.
void inOutCurrStockCS(Connection &conn, ProcedureCall &call)
{
    const QString goods = call.argText(0), store = call.argText(1), color = call.argText(2), size = call.argText(3);
    const double delta = call.argInt(6) == 1 ? -call.argDouble(4) : call.argDouble(4);
    const NamedParams key{{QStringLiteral("store"), store}, {QStringLiteral("goods"), goods}, {QStringLiteral("color"), color}, {QStringLiteral("size"), size}};
    conn.exec(QStringLiteral("INSERT INTO CKCurrStoreCS (StoreNo, GoodsNo, ColorNo, SizeNo, Quantity) SELECT :store, :goods, :color, :size, 0 "
                             "WHERE NOT EXISTS (SELECT 1 FROM CKCurrStoreCS WHERE StoreNo=:store AND GoodsNo=:goods AND ColorNo=:color AND SizeNo=:size) "
                             "ON CONFLICT DO NOTHING"),
              key);
    lockRows(conn, QStringLiteral("SELECT GoodsNo FROM CKCurrStoreCS WHERE StoreNo=:store AND GoodsNo=:goods AND ColorNo=:color AND SizeNo=:size"), key);
    const double onHand = conn.scalar(QStringLiteral("SELECT COALESCE(Quantity,0) FROM CKCurrStoreCS WHERE StoreNo=:store AND GoodsNo=:goods AND ColorNo=:color AND SizeNo=:size"), key).toDouble();
    if (call.argInt(5) == 1 && delta < 0 && BelowZeroQuantity(onHand + delta)) {
        call.returnValue = -1;
        return;
    }
    NamedParams upd = key;
    upd.insert(QStringLiteral("d"), delta);
    conn.exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=%1 WHERE StoreNo=:store AND GoodsNo=:goods AND ColorNo=:color AND SizeNo=:size")
                  .arg(quantityAddedSql(QStringLiteral("Quantity"), QStringLiteral(":d"))),
              upd);
    call.returnValue = 0;
}

// P_UpdateCostPrice (GoodsNo, BuyQty, BuyPrice, InOutFlag)
void updateCostPriceProc(Connection &conn, ProcedureCall &call)
{
    updateCostPrice(conn, call.argText(0), call.argDouble(1), call.argDouble(2), call.argInt(3));
}

// P_UpdateJHPay / P_UpdateXSPay (@OrderNo, @intType, @IsQingKuan, @CheckMan, @IsUnCheck,
// @blnAddFlag, @blnGetJHPay). intType 0: a warehouse document's amount enters the payable
// (receivable); 1: a prepayment raises the partner's advance and moves the settlement account;
// 2: a payment settles goods: an ordinary one lowers the payable, one that settles in full
// (generated with its receipt, which never entered the payable) moves the account only.
struct PaySide {
    QString payTable, stockTable, partnerTable, partnerKey, needCol;
    int accountSign;   // money leaves (-1) or enters (+1) the account when a payment is approved
};

void updatePay(Connection &conn, ProcedureCall &call, const PaySide &side)
{
    const QString orderNo = call.argText(0);
    const int intType = call.argInt(1);
    const bool inFull = call.argInt(2) == 1;
    const QString checkMan = call.argText(3);
    const int isUnCheck = call.argInt(4);
    const int s = call.argInt(5) == 1 ? 1 : -1;
    const QString table = call.argInt(6) == 1 ? side.payTable : side.stockTable;
    // Each balance takes the document's amount straight from its row, one statement each; a
    // document that is not there changes nothing.
    const QString amount = QStringLiteral("(SELECT COALESCE(Amount,0) FROM %1 WHERE OrderNo=:no)").arg(table);
    auto partnerAdd = [&](const QString &col, int sign) {
        conn.exec(QStringLiteral("UPDATE %1 SET %2=%3 WHERE %4=(SELECT %4 FROM %5 WHERE OrderNo=:no)")
                      .arg(side.partnerTable, col, moneyOnGridSql(QStringLiteral("COALESCE(%1,0)+:sg*%2").arg(col, amount)), side.partnerKey, table),
                  NamedParams{{QStringLiteral("no"), orderNo}, {QStringLiteral("sg"), sign}});
    };
    auto accountAdd = [&](int sign) {
        conn.exec(QStringLiteral("UPDATE JBAccountDetail SET Amount=%1 WHERE AccSubjectNo=(SELECT RePayType FROM %2 WHERE OrderNo=:no)")
                      .arg(moneyOnGridSql(QStringLiteral("COALESCE(Amount,0)+:sg*") + amount), table),
                  NamedParams{{QStringLiteral("no"), orderNo}, {QStringLiteral("sg"), sign}});
    };
    switch (intType) {
    case 0:
        partnerAdd(side.needCol, s);
        break;
    case 1:
        partnerAdd(QStringLiteral("AdvanceAmount"), s);
        accountAdd(side.accountSign * s);
        break;
    case 2:
        if (!inFull)
            partnerAdd(side.needCol, -s);
        accountAdd(side.accountSign * s);
        break;
    default:
        break;
    }
    if (checkMan.isEmpty())
        return;
    if (isUnCheck == 0)
        conn.exec(QStringLiteral("UPDATE %1 SET CheckFlag=1, CheckMan=?, CheckDate=GetDate() WHERE OrderNo=? AND COALESCE(CheckFlag,0)<>1").arg(table),
                  Params{checkMan, orderNo});
    else if (isUnCheck == 1)
        conn.exec(QStringLiteral("UPDATE %1 SET CheckFlag=0, CheckMan='', CheckDate=NULL WHERE OrderNo=?").arg(table), Params{orderNo});
}

void updateJHPay(Connection &conn, ProcedureCall &call)
{
    updatePay(conn, call, {QStringLiteral("JHPay"), QStringLiteral("CKJHCheck"), QStringLiteral("JBSupplier"), QStringLiteral("SupplierNo"),
                           QStringLiteral("NeedPay"), -1});
}

void updateXSPay(Connection &conn, ProcedureCall &call)
{
    updatePay(conn, call, {QStringLiteral("XSReceive"), QStringLiteral("CKXSCheck"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"),
                           QStringLiteral("NeedRecive"), 1});
}

// P_UpdateJXOrderFinishi (OrderNo, SerialNo, Quantity, AddFlag, JXFlag): one order line's
// fulfilled quantity (AddFlag 0 adds, 1 subtracts) and its order's FinishFlag.
void updateJXOrderFinish(Connection &conn, ProcedureCall &call)
{
    const OrderTarget t = orderTarget(call.argInt(4));
    if (t.lines.isEmpty() || !conn.tableExists(t.lines))
        return;
    const double q = call.argInt(3) == 0 ? call.argDouble(2) : -call.argDouble(2);
    conn.exec(QStringLiteral("UPDATE %1 SET %2=%3 WHERE OrderNo=? AND SerialNo=?").arg(t.lines, t.column, quantityAddedSql(t.column, QStringLiteral("?"))),
              Params{q, call.argText(0), call.argInt(1)});
    updateFinishFlags(conn, t, QStringLiteral(":no"), NamedParams{{QStringLiteral("no"), call.argText(0)}});
}

// P_UpdateJXOrderCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity, AddFlag, JXFlag)
void updateJXOrderCS(Connection &conn, ProcedureCall &call)
{
    const OrderTarget t = orderTarget(call.argInt(6));
    if (t.cs.isEmpty() || !conn.tableExists(t.cs))
        return;
    const double q = call.argInt(5) == 0 ? call.argDouble(4) : -call.argDouble(4);
    conn.exec(QStringLiteral("UPDATE %1 SET %2=%3 WHERE OrderNo=? AND SerialNo=? AND ColorNo=? AND SizeNo=?")
                  .arg(t.cs, t.column, quantityAddedSql(t.column, QStringLiteral("?"))),
              Params{q, call.argText(0), call.argInt(1), call.argText(2), call.argText(3)});
}

// P_UpdateManuFinishi (OrderNo, SerialNo, Quantity, AddFlag): the taken quantity of a processing
// order line. AddFlag 0 adds (a take approved, a return un-approved), 1 takes off (the reverse),
// so that either value undoes the other.
void updateManuFinish(Connection &conn, ProcedureCall &call)
{
    const double q = call.argInt(3) == 0 ? call.argDouble(2) : -call.argDouble(2);
    conn.exec(QStringLiteral("UPDATE SCManuOrderDetail SET TakeQuantity=%1 WHERE OrderNo=? AND SerialNo=?")
                  .arg(quantityAddedSql(QStringLiteral("TakeQuantity"), QStringLiteral("?"))),
              Params{q, call.argText(0), call.argInt(1)});
}

DocumentShape readShape(Connection &conn, const StockPosting &p, const QString &storeSource, bool fulfils)
{
    ident(p.lines);
    if (!p.cs.isEmpty())
        ident(p.cs);
    const QString sg = QStringLiteral(":sg");
    if (p.shapeFromWrites && !p.updateCost && storeSource.isEmpty() && !fulfils) {
        DocumentShape shape;
        shape.storeNo = p.storeNo;
        shape.lowers = p.refuseNegative;
        shape.repeats = !conn.driver().upsertMeetsRowTwice();
        shape.costAfter = shape.lowers;
        return shape;
    }
    // Where the engine hands on what a write wrote, a posting that may refuse learns from its own
    // writes whether it left stock below zero, and the document is not read beforehand for a row
    // that lowers stock: a document that lowers nothing (a count's reversal that raises stock)
    // would be read whole for it.
    const bool writesTell = p.refuseNegative && conn.driver().writesInWith();
    // There, a posting that leaves the cost, fulfils nothing and is told its store reads nothing
    // first: it sums its lines per goods and cell on the way (a hash of the document's rows),
    // which costs less than a look at them.
    if (conn.driver().writesInWith() && !p.updateCost && storeSource.isEmpty() && !fulfils) {
        DocumentShape shape;
        shape.storeNo = p.storeNo;
        shape.lowers = writesTell;
        shape.repeats = true;
        return shape;
    }
    const QString lowers = p.refuseNegative && !writesTell
        ? QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM %1 WHERE OrderNo=:no AND %2*Quantity<0)%3 THEN 1 ELSE 0 END")
              .arg(p.lines, sg, p.cs.isEmpty() ? QString() : QStringLiteral(" OR EXISTS (SELECT 1 FROM %1 WHERE OrderNo=:no AND %2*Quantity<0)").arg(p.cs, sg))
        : QStringLiteral("0");
    const QString shared = fulfils ? QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END")
                                         .arg(sharedOrderLinesSql(p.lines))
                                   : QStringLiteral("0");
    const QString sourced = fulfils ? QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM %1 WHERE OrderNo=:no AND COALESCE(RelatedOrderNo,'')<>'') "
                                                     "THEN 1 ELSE 0 END")
                                          .arg(p.lines)
                                    : QStringLiteral("0");
    const QString select = QStringLiteral("SELECT %1 AS StoreNo, %2 AS Lowers, CASE WHEN EXISTS (SELECT 1 FROM %3 WHERE OrderNo=:no "
                                          "AND COALESCE(GoodsNo,'')<>'' GROUP BY GoodsNo HAVING COUNT(*)>1) THEN 1 ELSE 0 END AS Repeats, "
                                          "%4 AS Shared, %5 AS Sourced")
                               .arg(storeSource.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('(') + storeSource + QLatin1Char(')'), lowers,
                                    p.lines, shared, sourced);
    const NamedParams no{{QStringLiteral("no"), p.orderNo}, {QStringLiteral("sg"), p.sign < 0 ? -1 : 1}};
    // A posting that changes the cost locks the goods records first, in key order; where the
    // engine locks rows the same statement reads the shape, one row per goods record.
    const QString lock = p.updateCost ? conn.driver().lockRowsClause(QStringLiteral("g")) : QString();
    Dataset d;
    if (!lock.isEmpty())
        d = conn.query(select + QStringLiteral(" FROM JBGoods g WHERE g.GoodsNo IN (SELECT GoodsNo FROM %1 WHERE OrderNo=:no) ORDER BY g.GoodsNo")
                                    .arg(p.lines)
                           + lock,
                       no);
    if (d.isEmpty())
        d = conn.query(select, no);
    DocumentShape shape;
    shape.storeNo = storeSource.isEmpty() ? p.storeNo : d.text(QStringLiteral("StoreNo"));
    shape.lowers = writesTell || d.toInt(QStringLiteral("Lowers")) == 1;
    shape.repeats = d.toInt(QStringLiteral("Repeats")) == 1;
    shape.shared = d.toInt(QStringLiteral("Shared")) == 1;
    shape.sourced = d.toInt(QStringLiteral("Sourced")) == 1;
    return shape;
}

// A stock row whose cost or value is not the goods' cost (cost) and its quantity at that cost.
QString valueDiffers(const QString &cost)
{
    return QStringLiteral("(CKCurrStore.CostPrice IS NULL OR CKCurrStore.Amount IS NULL OR CKCurrStore.CostPrice<>%1 "
                          "OR CKCurrStore.Amount<>COALESCE(CKCurrStore.Quantity,0)*%1)")
        .arg(cost);
}

// Stock or a moved quantity above zero at the quantity precision: only such a figure is averaged
// into or divided by. A hair that binary sums leave of "nothing" (0.1 + 0.2 - 0.3) is no stock: a
// cost divided by it would be destroyed.
QString aboveZeroQuantitySql(const QString &expr)
{
    return belowZeroQuantitySql(QStringLiteral("-(%1)").arg(expr));
}

// The goods' moving-average cost as a posting moves it: x selects per goods the quantity Q moved
// by :sg, its value A, the stock S before, and for an un-approval the costs F and L its approval
// kept in table (the lines, or the header of a kit) for the document :no. An approval keeps the
// cost it finds and the one it leaves there; its un-approval puts back what it found where it
// moved the cost (exactly while the cost is the one it left, else averaging its goods out while
// stock stays above zero); a document that kept nothing averages as before.
//
// Where the engine hands on what a write wrote, restateOthers (true) has the same statement
// restate the goods' stock rows outside the posting's store (:store) at the cost it wrote: the
// rows of the posting's own store are the goods totals' upsert's to restate.
void moveCost(Connection &conn, const QString &table, const QString &x, CostStep step, const NamedParams &params, bool restateOthers = false)
{
    if (step == CostStep::Approval)
        keepGoodsCost(conn, table, QStringLiteral("CostFound"), params);
    const QString average = QStringLiteral("%1 AND %2 THEN (x.S*COALESCE(JBGoods.CostPrice,0)+:sg*x.A)/(x.S+:sg*x.Q) ")
                                .arg(aboveZeroQuantitySql(QStringLiteral("x.S")), aboveZeroQuantitySql(QStringLiteral("x.S+:sg*x.Q")));
    const QString fromEmpty = QStringLiteral("NOT (%1) AND %2 THEN x.A/x.Q ")
                                  .arg(aboveZeroQuantitySql(QStringLiteral("x.S")), aboveZeroQuantitySql(QStringLiteral(":sg*x.Q")));
    const QString cases = step == CostStep::Unapproval
        ? QStringLiteral("WHEN x.F IS NULL AND %1WHEN x.F IS NULL AND %2WHEN x.F IS NULL OR x.F=x.L THEN JBGoods.CostPrice "
                         "WHEN COALESCE(JBGoods.CostPrice,0)=x.L THEN x.F WHEN %1ELSE x.F ")
              .arg(average, fromEmpty)
        : QStringLiteral("WHEN %1WHEN %2ELSE JBGoods.CostPrice ").arg(average, fromEmpty);
    const QString update = QStringLiteral("UPDATE JBGoods SET CostPrice=CASE %1END FROM (%2) x WHERE JBGoods.GoodsNo=x.GoodsNo").arg(cases, x);
    if (restateOthers)
        conn.exec(QStringLiteral("WITH c AS (%1 RETURNING JBGoods.GoodsNo, COALESCE(JBGoods.CostPrice,0) AS Cost) UPDATE CKCurrStore "
                                 "SET CostPrice=c.Cost, Amount=COALESCE(CKCurrStore.Quantity,0)*c.Cost FROM c WHERE CKCurrStore.GoodsNo=c.GoodsNo "
                                 "AND CKCurrStore.StoreNo<>:store AND %2")
                      .arg(update, valueDiffers(QStringLiteral("c.Cost"))),
                  params);
    else
        conn.exec(update, params);
    if (step == CostStep::Approval)
        keepGoodsCost(conn, table, QStringLiteral("CostLeft"), params);
}

StockRefusal postShaped(Connection &conn, const StockPosting &p, const DocumentShape &shape)
{
    // The direction is bound, so that a posting and its reversal share their statements.
    const QString sg = QStringLiteral(":sg");
    const NamedParams no{{QStringLiteral("no"), p.orderNo}, {QStringLiteral("sg"), p.sign < 0 ? -1 : 1}};
    NamedParams ns = no;
    ns.insert(QStringLiteral("store"), p.storeNo);
    // Rows are written in key order only where the engine locks them, so that two postings
    // meet their common rows in one order.
    const bool locksRows = !conn.driver().lockRowsClause().isEmpty();
    const bool lowers = shape.lowers;
    const bool repeats = shape.repeats;
    // A posting that may refuse writes under a savepoint of its own, checks the stock it left,
    // and on refusal takes its writes back: the caller's transaction goes on as if nothing was
    // posted. A caller that refuses at once has its whole action rolled back instead.
    std::optional<Transaction> undo;
    if (lowers && !p.refusalEndsAction)
        undo.emplace(conn);
    // Where the engine hands on what a write wrote, the upserts of a posting that may refuse
    // count in the same statement whether they left a row below zero, and the stock is not
    // looked at again. Elsewhere (the embedded engine) an upsert's returned rows are first set
    // aside in a temporary table, which costs more than one look at the document's goods
    // afterwards: that look finds any of their rows in the store below zero, and the search
    // below keeps only a row this posting lowered.
    const bool countsInWrite = conn.driver().writesInWith();
    bool leftNegative = false;
    const auto upsert = [&](const QString &sql, const QString &table, const NamedParams &params) {
        if (!lowers || !countsInWrite) {
            conn.exec(sql, params);
            return;
        }
        if (writeLeavesBelow(conn, sql, table, QStringLiteral("Quantity"), params))
            leftNegative = true;
    };

    // Rows in one order on every path: goods records (locked with the shape), colour x size
    // cells, goods totals.
    //
    // The cells are created or changed by one upsert. The lines lead (the embedded engine keeps
    // the order of a LEFT JOIN): each line's cells are read as one range instead of a line being
    // looked up for every cell.
    //
    // A line without cells (goods kept without colours and sizes) is booked in the generic cell,
    // so that the goods' stock always equals its cells.
    //
    // A cell or goods total that the document leaves as it is (a counted cell that matches its
    // book) is neither written nor locked; only a missing row is made, at zero. Where the engine
    // locks rows, such a row is left out of the rows the upsert meets (its conflict would lock
    // it); elsewhere the upsert's own condition passes it by, so that the rows' query does not
    // read the table it writes, which the embedded engine would answer by setting the rows aside
    // in a temporary table first. An un-approval finds every row its approval made: it meets only
    // the rows it moves, without a look at each row it leaves (most of a count's cells).
    const auto moves = [&](const QString &table, const QString &keys, const QString &quantity, bool rowsMade) {
        if (rowsMade)
            return QStringLiteral("COALESCE(%1,0)<>0").arg(quantity);
        if (!locksRows)
            return QStringLiteral("1=1");
        return QStringLiteral("(COALESCE(%1,0)<>0 OR NOT EXISTS (SELECT 1 FROM %2 s WHERE %3))").arg(quantity, table, keys);
    };
    const QString leftAsItIs = locksRows ? QString() : QStringLiteral(" WHERE COALESCE(excluded.Quantity,0)<>0");
    const auto cellMoves = [&](const QString &goods, const QString &color, const QString &size, const QString &quantity) {
        return moves(QStringLiteral("CKCurrStoreCS"),
                     QStringLiteral("s.GoodsNo=%1 AND s.StoreNo=:store AND s.ColorNo=%2 AND s.SizeNo=%3").arg(goods, color, size), quantity,
                     p.takesBack);
    };
    if (!p.cs.isEmpty()) {
        // Each line's cells, or its generic cell when it has none, in one pass over the lines.
        const QString color = QStringLiteral("COALESCE(c.ColorNo,'001')"), size = QStringLiteral("COALESCE(c.SizeNo,'001')");
        const QString quantity = QStringLiteral("CASE WHEN c.SerialNo IS NULL THEN COALESCE(d.Quantity,0) ELSE c.Quantity END");
        const QString cells = QStringLiteral("FROM %1 d LEFT JOIN %2 c ON c.OrderNo=d.OrderNo AND c.SerialNo=d.SerialNo "
                                             "WHERE d.OrderNo=:no AND COALESCE(d.GoodsNo,'')<>''")
                                  .arg(p.lines, p.cs);
        upsert(QStringLiteral("INSERT INTO CKCurrStoreCS (StoreNo, GoodsNo, ColorNo, SizeNo, Quantity) %1%2 "
                              "ON CONFLICT (GoodsNo, StoreNo, ColorNo, SizeNo) DO UPDATE SET Quantity=%4%3")
                   .arg(repeats ? QStringLiteral("SELECT :store, x.GoodsNo, x.ColorNo, x.SizeNo, %1 FROM (SELECT d.GoodsNo, %2 AS ColorNo, "
                                                 "%3 AS SizeNo, %4 AS Quantity %5) x GROUP BY x.GoodsNo, x.ColorNo, x.SizeNo HAVING %6")
                                      .arg(quantityOnGridSql(sg + QStringLiteral("*SUM(x.Quantity)")), color, size, quantity, cells,
                                           cellMoves(QStringLiteral("x.GoodsNo"), QStringLiteral("x.ColorNo"), QStringLiteral("x.SizeNo"),
                                                     QStringLiteral("SUM(x.Quantity)")))
                                : QStringLiteral("SELECT :store, d.GoodsNo, %2, %3, %1 %4 AND %5")
                                      .arg(quantityOnGridSql(sg + QLatin1Char('*') + quantity), color, size, cells,
                                           cellMoves(QStringLiteral("d.GoodsNo"), color, size, quantity)),
                        locksRows ? QStringLiteral(" ORDER BY 2, 3, 4") : QString(), leftAsItIs,
                        quantityAddedSql(QStringLiteral("CKCurrStoreCS.Quantity"), QStringLiteral("excluded.Quantity"))),
               QStringLiteral("CKCurrStoreCS"), ns);
    }

    // Where the engine hands on what a write wrote, the cost's statement restates the goods' rows
    // in other stores, and the goods totals' upsert those of the posting's store whose value is
    // not the goods' cost, with the rows it moves: no statement after them reads the goods again.
    const bool restateInCost = p.updateCost && countsInWrite && !shape.costAfter;
    // The cost reads the goods totals before they change.
    if (p.updateCost) {
        const QString price = ident(p.priceColumn);
        moveCost(conn, p.lines,
                 QStringLiteral("SELECT d.GoodsNo, SUM(COALESCE(d.Quantity,0)) AS Q, SUM(COALESCE(d.Quantity,0)*COALESCE(d.%1,0)) AS A, "
                                "(SELECT COALESCE(SUM(s.Quantity),0) FROM CKCurrStore s WHERE s.GoodsNo=d.GoodsNo) AS S%3 "
                                "FROM %2 d WHERE d.OrderNo=:no AND COALESCE(d.GoodsNo,'')<>'' GROUP BY d.GoodsNo")
                     .arg(price, p.lines,
                          p.costStep == CostStep::Unapproval ? QStringLiteral(", MIN(d.CostFound) AS F, MIN(d.CostLeft) AS L") : QString()),
                 p.costStep, restateInCost ? ns : no, restateInCost);
    }
    // The goods totals are created or changed by one upsert, after the cells and the cost. The
    // stock value follows the quantity at the row's cost; a new row takes the goods' cost, and so
    // does a row whose goods' cost the posting changed.
    // A goods on one line only takes that line's quantity, without the lines sorted by goods.
    // Stock is a sum of typed quantities: kept on the quantity grid, so 2 - 1.7 leaves 0.3.
    const QString moved = quantityOnGridSql(sg + QStringLiteral("*y.Q"));
    const QString stockSum = quantityAddedSql(QStringLiteral("CKCurrStore.Quantity"), QStringLiteral("excluded.Quantity"));
    const QString goodsTotals =
        QStringLiteral("INSERT INTO CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount) SELECT :store, y.GoodsNo, %1, %6 FROM (%2) y "
                       "%7WHERE %4%3 ON CONFLICT (GoodsNo, StoreNo) DO UPDATE SET Quantity=%9, %5%8")
            .arg(moved,
                 repeats ? QStringLiteral("SELECT z.GoodsNo, SUM(z.Q) AS Q FROM (%1) z GROUP BY z.GoodsNo").arg(goodsQuantities(p.lines, p.cs))
                         : lineTotals(p.lines, p.cs),
                 locksRows ? QStringLiteral(" ORDER BY 2") : QString(),
                 moves(QStringLiteral("CKCurrStore"),
                       QStringLiteral("s.StoreNo=:store AND s.GoodsNo=y.GoodsNo")
                           + (restateInCost ? QStringLiteral(" AND (g.GoodsNo IS NULL OR (s.CostPrice=COALESCE(g.CostPrice,0) "
                                                             "AND s.Amount=COALESCE(s.Quantity,0)*COALESCE(g.CostPrice,0)))")
                                            : QString()),
                       QStringLiteral("y.Q"), p.takesBack && !restateInCost),
                 (p.updateCost ? QStringLiteral("CostPrice=excluded.CostPrice, Amount=%1*excluded.CostPrice")
                               : QStringLiteral("Amount=%1*COALESCE(CKCurrStore.CostPrice,0)"))
                     .arg(stockSum),
                 shape.costAfter ? QStringLiteral("NULL, NULL") : QStringLiteral("COALESCE(g.CostPrice,0), %1*COALESCE(g.CostPrice,0)").arg(moved),
                 shape.costAfter ? QString() : QStringLiteral("LEFT JOIN JBGoods g ON g.GoodsNo=y.GoodsNo "), leftAsItIs, stockSum);
    if (shape.costAfter) {
        const WriteCounts counts = countWrite(conn, goodsTotals, QStringLiteral("CKCurrStore"), QStringLiteral("Quantity"), ns,
                                                   QStringLiteral("CostPrice"));
        leftNegative = leftNegative || counts.below > 0;
        // A row made without its cost (or found without one) takes its goods' cost, and its value
        // follows.
        if (counts.unset > 0)
            conn.exec(QStringLiteral("UPDATE CKCurrStore SET CostPrice=%1, Amount=COALESCE(Quantity,0)*%1 WHERE StoreNo=:store AND CostPrice IS NULL "
                                     "AND GoodsNo IN (SELECT GoodsNo FROM %2 WHERE OrderNo=:no)")
                          .arg(goodsCost(QStringLiteral("CKCurrStore.GoodsNo")), p.lines),
                      ns);
    } else {
        upsert(goodsTotals, QStringLiteral("CKCurrStore"), ns);
    }
    if (lowers && !countsInWrite && !leftNegative) {
        // The lines lead (the embedded engine keeps the order of a CROSS JOIN), each goods' rows
        // looked up through their key.
        const QString below = QStringLiteral("EXISTS (SELECT 1 FROM %1 d CROSS JOIN %2 s WHERE d.OrderNo=:no AND s.GoodsNo=d.GoodsNo "
                                             "AND s.StoreNo=:store AND %3)");
        const QString stockBelow = belowZeroQuantitySql(QStringLiteral("s.Quantity"));
        QString look = below.arg(p.lines, QStringLiteral("CKCurrStore"), stockBelow);
        if (!p.cs.isEmpty())
            look += QStringLiteral(" OR ") + below.arg(p.lines, QStringLiteral("CKCurrStoreCS"), stockBelow);
        leftNegative = conn.scalar(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END").arg(look), ns).toInt() == 1;
    }
    // A goods has one cost: a posting that changed it restates every stock row of its goods.
    if (p.updateCost && !restateInCost)
        restateStockValue(conn, QStringLiteral("SELECT GoodsNo FROM %1 WHERE OrderNo=:no").arg(p.lines), no);
    if (!lowers)
        return {};

    // Stock a line lowered that is now below zero: only the rows the posting wrote can be such a
    // row, and while none of them is negative, nothing offends.
    const bool negative = leftNegative;
    StockRefusal r;
    if (negative) {
        // The first offending line: the earliest cell, or the earliest goods total, whichever
        // line comes first.
        if (!p.cs.isEmpty()) {
            const Dataset cell = conn.query(
                QStringLiteral("SELECT x.SN, x.GoodsNo FROM (%1) x JOIN CKCurrStoreCS s ON s.StoreNo=:store AND s.GoodsNo=x.GoodsNo "
                               "AND s.ColorNo=x.ColorNo AND s.SizeNo=x.SizeNo WHERE %2*x.Q<0 AND %3 ORDER BY x.SN LIMIT 1")
                    .arg(csCells(p.lines, p.cs), sg, belowZeroQuantitySql(QStringLiteral("s.Quantity"))),
                ns);
            if (!cell.isEmpty()) {
                r.refused = r.atColorSize = true;
                r.serialNo = cell.toInt(QStringLiteral("SN"));
                r.goodsNo = cell.text(QStringLiteral("GoodsNo"));
            }
        }
        const Dataset goods = conn.query(
            QStringLiteral("SELECT MIN(x.SerialNo) AS SN, x.GoodsNo FROM (%1) x JOIN CKCurrStore s ON s.StoreNo=:store AND s.GoodsNo=x.GoodsNo "
                           "GROUP BY x.GoodsNo HAVING %2*SUM(x.Q)<0 AND %3 ORDER BY 1 LIMIT 1")
                .arg(lineQuantities(p.lines, p.cs), sg, belowZeroQuantitySql(QStringLiteral("MAX(s.Quantity)"))),
            ns);
        if (!goods.isEmpty() && (!r.refused || goods.toInt(QStringLiteral("SN")) < r.serialNo)) {
            r.refused = true;
            r.atColorSize = false;
            r.serialNo = goods.toInt(QStringLiteral("SN"));
            r.goodsNo = goods.text(QStringLiteral("GoodsNo"));
        }
    }
    if (!r.refused) {
        if (undo)
            undo->commit();
        return {};
    }
    if (undo)
        undo->rollback();
    const Dataset g = conn.query(QStringLiteral("SELECT GoodsCode, GoodsName FROM JBGoods WHERE GoodsNo=?"), Params{r.goodsNo});
    if (!g.isEmpty()) {
        r.goodsCode = g.text(QStringLiteral("GoodsCode"));
        r.goodsName = g.text(QStringLiteral("GoodsName"));
    }
    r.stock = conn.scalar(QStringLiteral("SELECT COALESCE(Quantity,0) FROM CKCurrStore WHERE StoreNo=? AND GoodsNo=?"), Params{p.storeNo, r.goodsNo})
                  .toDouble();
    if (!r.atColorSize || !undo) {
        NamedParams gp = no;
        gp.insert(QStringLiteral("goods"), r.goodsNo);
        const Dataset own = conn.query(QStringLiteral("SELECT x.SerialNo, %1*x.Q AS D FROM (%2) x WHERE x.GoodsNo=:goods ORDER BY x.SerialNo")
                                           .arg(sg, lineQuantities(p.lines, p.cs)),
                                       gp);
        // Not taken back, the goods' stock still holds what this posting moved.
        for (int i = 0; i < own.rowCount() && !undo; ++i)
            r.stock -= own.value(i, QStringLiteral("D")).toDouble();
        if (r.atColorSize)
            return r;
        // The goods' stock at the line that takes it below zero, after the lines before it
        // (issues of 3 and 4 from 5 name 2 at the second line), as a line-by-line posting sees it.
        double running = r.stock;
        for (int i = 0; i < own.rowCount(); ++i) {
            const double d = own.value(i, QStringLiteral("D")).toDouble();
            if (d < 0 && BelowZeroQuantity(running + d)) {
                r.serialNo = own.value(i, QStringLiteral("SerialNo")).toInt();
                break;
            }
            running += d;
        }
        r.stock = running;
    }
    return r;
}

void fulfil(Connection &conn, int jxFlag, const QString &lines, const QString &cs, const QString &orderNo, int keyKind, int sign,
            std::optional<bool> knownShared)
{
    const OrderTarget t = orderTarget(jxFlag);
    if (t.lines.isEmpty() || !conn.tableExists(t.lines))
        return;
    ident(lines);
    const QString orderCol = keyKind == 1 ? QStringLiteral("RelatedOrderNo") : QStringLiteral("OrderNo");
    const QString serialCol = keyKind == 1 ? QStringLiteral("OrderSerialNo") : QStringLiteral("SerialNo");
    const QString sg = QStringLiteral(":sg");
    const NamedParams no{{QStringLiteral("no"), orderNo}, {QStringLiteral("sg"), sign < 0 ? -1 : 1}};
    // Lines that each name an order line of their own (the usual case) change it by their own
    // quantity, and so do their cells (one per line, colour and size); only lines sharing an order
    // line are summed first.
    bool shared = false;
    if (keyKind == 1)
        shared = knownShared ? *knownShared
                             : conn.scalar(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END").arg(sharedOrderLinesSql(lines, orderCol, serialCol)), no)
                                       .toInt()
                                   == 1;
    if (!cs.isEmpty() && conn.tableExists(t.cs)) {
        const QString cells = shared
            ? QStringLiteral("SELECT d.%1 AS K, d.%2 AS S, c.ColorNo, c.SizeNo, SUM(c.Quantity) AS Q FROM %3 c JOIN %4 d ON d.OrderNo=c.OrderNo "
                             "AND d.SerialNo=c.SerialNo WHERE c.OrderNo=:no AND COALESCE(d.%1,'')<>'' GROUP BY d.%1, d.%2, c.ColorNo, c.SizeNo")
            : QStringLiteral("SELECT d.%1 AS K, d.%2 AS S, c.ColorNo, c.SizeNo, c.Quantity AS Q FROM %4 d CROSS JOIN %3 c "
                             "WHERE d.OrderNo=:no AND c.OrderNo=d.OrderNo AND c.SerialNo=d.SerialNo AND COALESCE(d.%1,'')<>''");
        // The lines lead, as in a stock posting. On the server the cells are read on their own
        // first: joined to the order's cells in one plan, a server without statistics of fresh
        // rows may pair them up the slow way round.
        conn.exec(QStringLiteral("WITH x AS %4(%3) UPDATE %1 SET %2=%5 FROM x "
                                 "WHERE %1.OrderNo=x.K AND %1.SerialNo=x.S AND %1.ColorNo=x.ColorNo AND %1.SizeNo=x.SizeNo")
                      .arg(t.cs, t.column, cells.arg(orderCol, serialCol, ident(cs), lines), conn.driver().materializedClause(),
                           quantityAddedSql(t.cs + QLatin1Char('.') + t.column, sg + QStringLiteral("*x.Q"))),
                  no);
    }
    const QString quantities = shared
        ? QStringLiteral("SELECT %1 AS K, %2 AS S, SUM(Quantity) AS Q FROM %3 WHERE OrderNo=:no AND COALESCE(%1,'')<>'' GROUP BY %1, %2")
        : QStringLiteral("SELECT %1 AS K, %2 AS S, Quantity AS Q FROM %3 WHERE OrderNo=:no AND COALESCE(%1,'')<>''");
    conn.exec(QStringLiteral("UPDATE %1 SET %2=%3 FROM (%4) x WHERE %1.OrderNo=x.K AND %1.SerialNo=x.S")
                  .arg(t.lines, t.column, quantityAddedSql(t.lines + QLatin1Char('.') + t.column, sg + QStringLiteral("*x.Q")),
                       quantities.arg(orderCol, serialCol, lines)),
              no);
    updateFinishFlags(conn, t, QStringLiteral("SELECT %1 FROM %2 WHERE OrderNo=:no").arg(orderCol, lines), no);
}

} // namespace

WriteCounts countWrite(Connection &conn, const QString &write, const QString &table, const QString &column, const NamedParams &params,
                       const QString &unsetColumn)
{
    const QString unset = unsetColumn.isEmpty() ? QStringLiteral("NULL") : table + QLatin1Char('.') + unsetColumn;
    WriteCounts counts;
    if (conn.driver().writesInWith()) {
        const Dataset counted = conn.query(QStringLiteral("WITH w AS (%1 RETURNING %2.%3 AS V, %5 AS U) SELECT COUNT(*) AS N, "
                                                          "COUNT(CASE WHEN %4 THEN 1 END) AS B, COUNT(CASE WHEN U IS NULL THEN 1 END) AS E FROM w")
                                               .arg(write, table, column, belowZeroQuantitySql(QStringLiteral("V")), unset),
                                           params);
        counts.rows = counted.toInt(QStringLiteral("N"));
        counts.below = counted.toInt(QStringLiteral("B"));
        counts.unset = unsetColumn.isEmpty() ? 0 : counted.toInt(QStringLiteral("E"));
        return counts;
    }
    conn.eachRow(write + QStringLiteral(" RETURNING ") + (unsetColumn.isEmpty() ? column : column + QStringLiteral(", ") + unset), params,
                 [&](const PackedRow &r) {
        ++counts.rows;
        if (BelowZeroQuantity(r.value(0).toDouble()))
            ++counts.below;
        if (!unsetColumn.isEmpty() && r.isNull(1))
            ++counts.unset;
    });
    return counts;
}

bool writeLeavesBelow(Connection &conn, const QString &write, const QString &table, const QString &column, const NamedParams &params,
                      int *written)
{
    const WriteCounts counts = countWrite(conn, write, table, column, params, {});
    if (written)
        *written = counts.rows;
    return counts.below > 0;
}

QString sharedOrderLinesSql(const QString &lines, const QString &orderCol, const QString &serialCol)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE OrderNo=:no AND COALESCE(%2,'')<>'' GROUP BY %2, %3 HAVING COUNT(*)>1)")
        .arg(lines, orderCol, serialCol);
}

QString goodsCost(const QString &goodsExpr)
{
    return QStringLiteral("COALESCE((SELECT g.CostPrice FROM JBGoods g WHERE g.GoodsNo=%1),0)").arg(goodsExpr);
}

void restateStockValue(Connection &conn, const QString &goodsSelect, const NamedParams &params)
{
    // Only rows that differ are written.
    conn.exec(QStringLiteral("UPDATE CKCurrStore SET CostPrice=COALESCE(g.CostPrice,0), Amount=COALESCE(CKCurrStore.Quantity,0)*COALESCE(g.CostPrice,0) "
                             "FROM JBGoods g WHERE g.GoodsNo=CKCurrStore.GoodsNo%1 AND %2")
                  .arg(goodsSelect.isEmpty() ? QString() : QStringLiteral(" AND CKCurrStore.GoodsNo IN (%1)").arg(goodsSelect),
                       valueDiffers(QStringLiteral("COALESCE(g.CostPrice,0)"))),
              params);
}

StockRefusal postStock(Connection &conn, const StockPosting &p)
{
    return postShaped(conn, p, readShape(conn, p, QString(), false));
}

void addOrderFulfilment(Connection &conn, int jxFlag, const QString &lines, const QString &cs, const QString &orderNo, int keyKind, int sign)
{
    fulfil(conn, jxFlag, lines, cs, orderNo, keyKind, sign, std::nullopt);
}

void addWholeOrderFulfilment(Connection &conn, int jxFlag, const QString &orderNo, int sign)
{
    const OrderTarget t = orderTarget(jxFlag);
    if (t.lines.isEmpty() || !conn.tableExists(t.lines))
        return;
    const NamedParams no{{QStringLiteral("no"), orderNo}, {QStringLiteral("sg"), sign < 0 ? -1 : 1}};
    if (conn.tableExists(t.cs))
        conn.exec(QStringLiteral("UPDATE %1 SET %2=%4 WHERE OrderNo=:no AND SerialNo IN "
                                 "(SELECT SerialNo FROM %3 WHERE OrderNo=:no AND COALESCE(GoodsNo,'')<>'')")
                      .arg(t.cs, t.column, t.lines, quantityAddedSql(t.column, QStringLiteral(":sg*COALESCE(Quantity,0)"))),
                  no);
    conn.exec(QStringLiteral("UPDATE %1 SET %2=%3 WHERE OrderNo=:no AND COALESCE(GoodsNo,'')<>''")
                  .arg(t.lines, t.column, quantityAddedSql(t.column, QStringLiteral(":sg*COALESCE(Quantity,0)"))),
              no);
    updateFinishFlags(conn, t, QStringLiteral(":no"), no);
}

void updateOrderFinishFlags(Connection &conn, int jxFlag, const QString &orderFilter, const NamedParams &params)
{
    const OrderTarget t = orderTarget(jxFlag);
    if (!t.lines.isEmpty() && conn.tableExists(t.header) && conn.tableExists(t.lines))
        updateFinishFlags(conn, t, orderFilter, params);
}

void keepGoodsCost(Connection &conn, const QString &table, const QString &column, const NamedParams &params)
{
    conn.exec(QStringLiteral("UPDATE %1 SET %2=COALESCE((SELECT g.CostPrice FROM JBGoods g WHERE g.GoodsNo=%1.GoodsNo),0) "
                             "WHERE OrderNo=:no AND COALESCE(GoodsNo,'')<>''")
                  .arg(ident(table), ident(column)),
              params);
}

void postKitCost(Connection &conn, const QString &header, const QString &orderNo, int sign, CostStep step)
{
    const NamedParams no{{QStringLiteral("no"), orderNo}, {QStringLiteral("sg"), sign < 0 ? -1 : 1}};
    moveCost(conn, ident(header),
             QStringLiteral("SELECT h.GoodsNo, COALESCE(h.Quantity,0) AS Q, COALESCE(h.Quantity,0)*COALESCE(h.CKPrice,0) AS A, "
                            "(SELECT COALESCE(SUM(s.Quantity),0) FROM CKCurrStore s WHERE s.GoodsNo=h.GoodsNo) AS S, h.CostFound AS F, "
                            "h.CostLeft AS L FROM %1 h WHERE h.OrderNo=:no AND COALESCE(h.GoodsNo,'')<>''")
                 .arg(header),
             step, no);
    restateStockValue(conn, QStringLiteral("SELECT GoodsNo FROM %1 WHERE OrderNo=:no").arg(header), no);
}

void updateCostPrice(Connection &conn, const QString &goodsNo, double qty, double price, int inOutFlag)
{
    const double q = inOutFlag == 1 ? -qty : qty;
    // A receipt into empty (or negative) stock takes its own price; an issue leaves the price. Both
    // judged at the quantity precision.
    const QString fromEmpty = BelowZeroQuantity(-q) ? QStringLiteral("WHEN NOT (%1) THEN :p ").arg(aboveZeroQuantitySql(QStringLiteral("x.S")))
                                                    : QString();
    conn.exec(QStringLiteral("UPDATE JBGoods SET CostPrice=CASE "
                             "WHEN %2 AND %3 THEN (x.S*COALESCE(JBGoods.CostPrice,0)+:qp)/(x.S+:q) %1"
                             "ELSE JBGoods.CostPrice END "
                             "FROM (SELECT COALESCE(SUM(Quantity),0) AS S FROM CKCurrStore WHERE GoodsNo=:goods) x WHERE JBGoods.GoodsNo=:goods")
                  .arg(fromEmpty, aboveZeroQuantitySql(QStringLiteral("x.S")), aboveZeroQuantitySql(QStringLiteral("x.S+:q"))),
              NamedParams{{QStringLiteral("q"), q}, {QStringLiteral("qp"), q * price}, {QStringLiteral("p"), price}, {QStringLiteral("goods"), goodsNo}});
    restateStockValue(conn, QStringLiteral(":goods"), NamedParams{{QStringLiteral("goods"), goodsNo}});
}

void registerDocumentProcedures()
{
    procedures::add(QStringLiteral("P_UpdateCKStock"), updateCKStock);
    procedures::add(QStringLiteral("P_InOutCurrStock"), inOutCurrStock);
    procedures::add(QStringLiteral("P_InOutCurrStockCS"), inOutCurrStockCS);
    procedures::add(QStringLiteral("P_UpdateCostPrice"), updateCostPriceProc);
    procedures::add(QStringLiteral("P_UpdateJHPay"), updateJHPay);
    procedures::add(QStringLiteral("P_UpdateXSPay"), updateXSPay);
    procedures::add(QStringLiteral("P_UpdateJXOrderFinishi"), updateJXOrderFinish);
    procedures::add(QStringLiteral("P_UpdateJXOrderCS"), updateJXOrderCS);
    procedures::add(QStringLiteral("P_UpdateManuFinishi"), updateManuFinish);
}

} // namespace tavro::db
