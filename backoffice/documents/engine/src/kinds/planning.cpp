/*
 * Turns sales demand into production plans and records material requirement runs. Ticked sales
 * lines become plans directly, or go through RunRequirementConsolidation, which projects the stock
 * of their goods and stores suggestions where it runs short. ConfirmRequirementConsolidation then
 * makes plans of those suggestions; it depends on the goods list in TempMRPGoods and the working
 * rows in SCMrpPlanBala that the run left behind, so it must follow that run. In SCMrpPlanBala,
 * IsZhengHe 0 marks a working projection and 1 a confirmed one. RecordMrpRun stands apart and
 * writes a numbered run with its needs.
 */
#include "tavro/documents/productionkinds.h"

#include "batchinsert.h"

#include "tavro/database/production.h"
#include "tavro/database/quantity.h"

#include "tavro/platform/dataset.h"
#include "tavro/platform/procedures.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace tavro::documents {

namespace {
namespace planning_private {

// Stored as the OrderName of suggestion rows and used to find them again, here and on
// confirmation. Changing the text would leave suggestions already stored unfound.
const QString kSuggestion = QStringLiteral("建议生产");

// A dataset without the btSelect column counts as having nothing ticked, so callers need not test
// for the column.
bool ticked(const Dataset &lines, int row)
{
    return lines.hasField(QStringLiteral("btSelect")) && lines.value(row, QStringLiteral("btSelect")).toInt() == 1;
}

// Throws rather than return an empty number, so no plan is stored without one. The callers are
// inside a transaction at that point, and the throw skips their commit.
QString newPlanNumber(const Session &s)
{
    const QString no = s.newNumber(QStringLiteral("SCMPlan"), true);
    if (no.isEmpty())
        throw DbError(QStringLiteral("取单号失败！"), DbError::Kind::Refused);
    return no;
}

// Adds number, server time and user to the caller's values, which must supply goods, qty, finish,
// memo, sale and soqty. A plan starts unapproved, with nothing manufactured yet.
void insertPlan(const Session &s, const QString &no, const NamedParams &values)
{
    NamedParams p = values;
    p.insert(QStringLiteral("no"), no);
    p.insert(QStringLiteral("date"), s.serverTime());
    p.insert(QStringLiteral("man"), s.userName);
    s.db().exec(QStringLiteral("INSERT INTO SCMPlan (OrderNo, OrderDate, Operator, GoodsNo, Quantity, FinishDate, Memo, SaleORder, SOQuantity, "
                               "ManuQuantity, CheckFlag, RedFlag, HasRed, StopFlag) "
                               "VALUES (:no, :date, :man, :goods, :qty, :finish, :memo, :sale, :soqty, 0, 0, 0, 0, 0)"),
                p);
}

// A call that brought no result set gives an empty Dataset, so callers can loop over it or test
// isEmpty without looking at the pointer.
Dataset rowsOf(const ProcedureCall &call)
{
    return call.rows ? *call.rows : Dataset();
}

} // namespace planning_private
} // namespace

Dataset OpenSalesOrderLines(Connection &conn, const QDate &begin, const QDate &end, const QString &orderNo, const QString &goodsCode)
{
    using namespace planning_private;
    return rowsOf(conn.call(QStringLiteral("P_AutoCreatePlan"), Params{begin.toString(Qt::ISODate), end.toString(Qt::ISODate), orderNo, goodsCode}));
}

// Makes one plan per ticked line, even when two lines have the same goods, and returns the numbers
// in line order. With nothing ticked the list is empty.
QStringList CreatePlansFromSalesLines(const Session &s, const Dataset &lines)
{
    using namespace planning_private;
    QStringList out;
    // One transaction spans all lines, so plans and PlanFlag marks are committed together or not
    // at all.
    Transaction t(s.db());
    for (int r = 0; r < lines.rowCount(); ++r) {
        if (!ticked(lines, r))
            continue;
        const QString no = newPlanNumber(s);
        // The plan's own quantity is PQuantity, while the ordered Quantity is kept beside it as
        // SOQuantity.
        insertPlan(s, no,
                   {{QStringLiteral("goods"), lines.value(r, QStringLiteral("GoodsNo"))},
                    {QStringLiteral("qty"), lines.value(r, QStringLiteral("PQuantity")).toDouble()},
                    {QStringLiteral("finish"), lines.value(r, QStringLiteral("FinishDate"))},
                    {QStringLiteral("memo"), QStringLiteral("由销售订单转主生产计划单生成")},
                    {QStringLiteral("sale"), lines.value(r, QStringLiteral("OrderNo"))},
                    {QStringLiteral("soqty"), lines.value(r, QStringLiteral("Quantity")).toDouble()}});
        // OrderNo and SerialNo mark exactly the line that was planned; other lines of the order
        // with the same goods stay unmarked.
        s.db().exec(QStringLiteral("UPDATE XSOrderDetail SET PlanFlag=1 WHERE OrderNo=? AND SerialNo=?"),
                    Params{lines.value(r, QStringLiteral("OrderNo")), lines.value(r, QStringLiteral("SerialNo")).toInt()});
        out << no;
    }
    t.commit();
    return out;
}

// Returns the flows in their given order, with a suggestion put in before each flow that would
// take the balance below zero. The balance starts at opening minus safety, so zero stands for
// stock at the safety level. The flows must come in the order they apply, as nothing is sorted
// here.
QList<PlanFlow> ProjectBalance(double opening, double safety, const QList<PlanFlow> &flows)
{
    using namespace planning_private;
    QList<PlanFlow> out;
    // The balance is a sum of typed quantities, kept on the quantity grid: stock that exactly
    // covers orders of 0.1 + 0.2 leaves no plan of a hair.
    double balance = db::OnQuantityGrid(opening - safety);
    // With opening 10, safety 4 and flows of 8 out, 3 in and 5 out, the balance goes from 6 to -2,
    // which suggests 2 and resets it to 0; then it goes to 3 and to -2, which suggests 2 more. A
    // shortage is tested after a flow, so goods without flows get no suggestion.
    for (const PlanFlow &f : flows) {
        balance = db::OnQuantityGrid(balance + (f.inOutFlag != 0 ? -f.quantity : f.quantity));
        if (db::BelowZeroQuantity(balance)) {
            PlanFlow s;
            // Dated a day before the flow that runs short, so the suggested quantity is there when
            // it is needed.
            s.workDate = f.workDate.addDays(-1);
            s.orderName = kSuggestion;
            s.quantity = -balance;
            out << s;
            // The suggestion has filled the gap exactly. Without the reset, later flows would
            // count the same shortage again.
            balance = 0;
        }
        out << f;
    }
    return out;
}

// Replaces the working projection of the ticked goods and returns its suggestions, sorted by goods
// code and date. No plan is made here, and confirmed projections stay as they are.
Dataset RunRequirementConsolidation(const Session &s, const Dataset &lines, bool safetyStock)
{
    using namespace planning_private;
    Connection &c = s.db();
    Transaction t(c);
    // The scratch tables must exist before they are emptied, and they are emptied because rows of
    // an earlier run would widen this one.
    db::EnsurePlanningScratch(c);
    c.exec(QStringLiteral("DELETE FROM TempMRPGoods"));
    c.exec(QStringLiteral("DELETE FROM SCMrpOrder_Temp"));
    QStringList goods;
    QSet<QString> seen, leftOut;
    QList<Params> goodsRows, orderRows;
    for (int r = 0; r < lines.rowCount(); ++r) {
        if (ticked(lines, r)) {
            const QString g = lines.value(r, QStringLiteral("GoodsNo")).toString();
            // The set guards against duplicates while the list keeps the order of first
            // appearance, so goods on three ticked lines are projected once.
            if (!seen.contains(g)) {
                seen.insert(g);
                goods << g;
                goodsRows << Params{g};
            }
        } else if (!leftOut.contains(lines.value(r, QStringLiteral("OrderNo")).toString())) {
            // An order is listed once as soon as one of its lines is unticked, even if other lines
            // of it are ticked.
            leftOut.insert(lines.value(r, QStringLiteral("OrderNo")).toString());
            orderRows << Params{lines.value(r, QStringLiteral("OrderNo"))};
        }
    }
    insertBatched(c, QStringLiteral("TempMRPGoods (GoodsNo)"), goodsRows);
    insertBatched(c, QStringLiteral("SCMrpOrder_Temp (OrderNo)"), orderRows);

    // Every goods of the run at once: its flows in the order they apply, its opening stock in the
    // planning stores and its safety stock.
    QHash<QString, QList<PlanFlow>> flows;
    // The procedure runs after both scratch tables are filled. Appending row by row keeps its
    // order within each goods, which ProjectBalance depends on.
    const Dataset f = rowsOf(c.call(QStringLiteral("P_MrpCalSCPlan"), Params{QString()}));
    for (int r = 0; r < f.rowCount(); ++r)
        flows[f.value(r, QStringLiteral("GoodsNo")).toString()]
            << PlanFlow{f.value(r, QStringLiteral("WorkDate")).toDateTime(), f.value(r, QStringLiteral("OrderName")).toString(),
                        f.value(r, QStringLiteral("OrderNo")).toString(), f.value(r, QStringLiteral("InOutFlag")).toInt(),
                        f.value(r, QStringLiteral("Quantity")).toDouble()};
    QHash<QString, double> opening, safety;
    // Stock counts only in stores with MrpFlag 1; a store missing from JBStore counts as 0 and
    // drops out. Goods without such stock have no row, and the hash then gives an opening of 0.
    const Dataset o = c.query(QStringLiteral("SELECT a.GoodsNo, %1 FROM CKCurrStore a LEFT JOIN JBStore b ON a.StoreNo=b.StoreNo "
                                             "WHERE COALESCE(b.MrpFlag,0)=1 AND EXISTS (SELECT 1 FROM TempMRPGoods t WHERE t.GoodsNo=a.GoodsNo) "
                                             "GROUP BY a.GoodsNo")
                                  .arg(db::quantityOnGridSql(QStringLiteral("SUM(a.Quantity)"))));
    for (int r = 0; r < o.rowCount(); ++r)
        opening.insert(o.value(r, 0).toString(), o.value(r, 1).toDouble());
    // Without the option the hash stays empty and ProjectBalance gets a safety of 0 for each
    // goods.
    if (safetyStock) {
        const Dataset m = c.query(QStringLiteral("SELECT g.GoodsNo, COALESCE(g.MinStorage,0) FROM JBGoods g "
                                                 "WHERE EXISTS (SELECT 1 FROM TempMRPGoods t WHERE t.GoodsNo=g.GoodsNo)"));
        for (int r = 0; r < m.rowCount(); ++r)
            safety.insert(m.value(r, 0).toString(), m.value(r, 1).toDouble());
    }
    const int safe = safetyStock ? 1 : 0;
    // Removes the working rows of this run's goods alone; confirmed rows and the projections of
    // other goods remain.
    c.exec(QStringLiteral("DELETE FROM SCMrpPlanBala WHERE IsZhengHe=0 AND EXISTS (SELECT 1 FROM TempMRPGoods t WHERE t.GoodsNo=SCMrpPlanBala.GoodsNo)"));
    const QDateTime now = s.serverTime();
    QList<Params> rows;
    for (const QString &g : goods) {
        // The first row of each goods shows the full opening stock. The safety stock is subtracted
        // only inside ProjectBalance, and IsSafe records whether it was taken into account.
        rows << Params{g, now, QStringLiteral("期初库存"), QString(), 0, opening.value(g), safe};
        for (const PlanFlow &p : ProjectBalance(opening.value(g), safety.value(g), flows.value(g)))
            rows << Params{g, p.workDate, p.orderName, p.orderNo, p.inOutFlag, p.quantity, safe};
    }
    // The last two arguments give the inserted rows a constant IsZhengHe of 0, which marks them as
    // working.
    insertBatched(c, QStringLiteral("SCMrpPlanBala (GoodsNo, WorkDate, OrderName, OrderNo, InOutFlag, Quantity, IsSafe)"), rows,
                  QStringLiteral("IsZhengHe"), QStringLiteral("0"));
    Dataset suggestions = c.query(QStringLiteral("SELECT a.GoodsNo, b.GoodsCode, b.GoodsName, b.BaseUnit, b.Model, a.WorkDate, a.Quantity "
                                                 "FROM SCMrpPlanBala a LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo WHERE a.OrderName=? "
                                                 "AND COALESCE(a.IsZhengHe,0)=0 AND EXISTS (SELECT 1 FROM TempMRPGoods t WHERE t.GoodsNo=a.GoodsNo) "
                                                 "ORDER BY b.GoodsCode, a.WorkDate"),
                                  Params{kSuggestion});
    t.commit();
    return suggestions;
}

// Makes one plan per stored suggestion of the last run's goods. The ticks in lines do not choose
// the plans; they decide which sales lines are marked as planned.
QStringList ConfirmRequirementConsolidation(const Session &s, const Dataset &lines)
{
    using namespace planning_private;
    Connection &c = s.db();
    Transaction t(c);
    db::EnsurePlanningScratch(c);
    // Confirming twice makes no second set of plans: the first time turns the working rows into
    // confirmed ones, and this query then finds none.
    const Dataset sug = c.query(QStringLiteral("SELECT a.GoodsNo, a.WorkDate, a.Quantity FROM SCMrpPlanBala a WHERE a.OrderName=? "
                                               "AND COALESCE(a.IsZhengHe,0)=0 AND EXISTS (SELECT 1 FROM TempMRPGoods t WHERE t.GoodsNo=a.GoodsNo) "
                                               "ORDER BY a.GoodsNo, a.WorkDate"),
                                Params{kSuggestion});
    QStringList out;
    for (int r = 0; r < sug.rowCount(); ++r) {
        const QString no = newPlanNumber(s);
        // The suggestion's date becomes the finish date. A suggestion can cover several orders, so
        // the sales order and its quantity stay null.
        insertPlan(s, no,
                   {{QStringLiteral("goods"), sug.value(r, 0)},
                    {QStringLiteral("qty"), sug.value(r, 2).toDouble()},
                    {QStringLiteral("finish"), sug.value(r, 1)},
                    {QStringLiteral("memo"), QStringLiteral("由销售订单需求整合生成")},
                    {QStringLiteral("sale"), QVariant()},
                    {QStringLiteral("soqty"), QVariant()}});
        out << no;
    }
    // The mark goes by order and goods, so every line of that order with the same goods is
    // flagged, unlike the single line in CreatePlansFromSalesLines.
    for (int r = 0; r < lines.rowCount(); ++r)
        if (ticked(lines, r))
            c.exec(QStringLiteral("UPDATE XSOrderDetail SET PlanFlag=1 WHERE OrderNo=? AND GoodsNo=?"),
                   Params{lines.value(r, QStringLiteral("OrderNo")), lines.value(r, QStringLiteral("GoodsNo"))});
    // The run's projection replaces the confirmed one of its goods; a goods without a working
    // projection (confirmed already) keeps what it has.
    const QString run = QStringLiteral("EXISTS (SELECT 1 FROM TempMRPGoods t WHERE t.GoodsNo=SCMrpPlanBala.GoodsNo) AND EXISTS (SELECT 1 FROM "
                                       "SCMrpPlanBala w WHERE w.GoodsNo=SCMrpPlanBala.GoodsNo AND COALESCE(w.IsZhengHe,0)=0)");
    // The delete must come before the update. The other way round, the rows just confirmed would
    // carry IsZhengHe 1 as well, and the old projection could no longer be told from the new.
    c.exec(QStringLiteral("DELETE FROM SCMrpPlanBala WHERE IsZhengHe=1 AND ") + run);
    c.exec(QStringLiteral("UPDATE SCMrpPlanBala SET IsZhengHe=1 WHERE COALESCE(IsZhengHe,0)=0 AND EXISTS (SELECT 1 FROM TempMRPGoods t "
                          "WHERE t.GoodsNo=SCMrpPlanBala.GoodsNo)"));
    t.commit();
    return out;
}

// Reads the first row of the procedure's result; without a row the sums keep their default values.
// isZhengHe is passed on as given.
ProjectionSums ProjectionPeriodSums(Connection &conn, const QString &goodsNo, const QDate &begin, const QDate &end, int isZhengHe)
{
    using namespace planning_private;
    const Dataset d = rowsOf(conn.call(QStringLiteral("P_GetTSStoreQty"),
                                       Params{goodsNo, begin.toString(Qt::ISODate), end.toString(Qt::ISODate), isZhengHe}));
    ProjectionSums out;
    if (d.isEmpty())
        return out;
    out.orderNeed = d.value(0, QStringLiteral("OrderNeedQty")).toDouble();
    out.otherNeed = d.value(0, QStringLiteral("OtherNeedQty")).toDouble();
    out.planReceive = d.value(0, QStringLiteral("PlanReciveQty")).toDouble();
    out.suggested = d.value(0, QStringLiteral("SCQty")).toDouble();
    return out;
}

Dataset MrpPlannedLines(Connection &conn)
{
    using namespace planning_private;
    return rowsOf(conn.call(QStringLiteral("P_MrpPlanORder"), Params{}));
}

// Stores a header and its details in one transaction and returns the run's number. An empty
// dataset returns an empty string before a number is drawn.
QString RecordMrpRun(const Session &s, const Dataset &lines, const MrpOptions &options)
{
    using namespace planning_private;
    if (lines.isEmpty())
        return {};
    Connection &c = s.db();
    Transaction t(c);
    const QString no = s.newNumber(QStringLiteral("MrpCal"), true);
    if (no.isEmpty())
        throw DbError(QStringLiteral("取单号失败！"), DbError::Kind::Refused);
    c.exec(QStringLiteral("INSERT INTO SCMrp (OrderNo, OrderDate, Operator) VALUES (?, ?, ?)"), Params{no, s.serverTime(), s.userName});
    // The two inserts differ in InOutFlag alone: 0 for the plans' own needs and the safety
    // shortfall, 1 for the materials they use up.
    Connection::Statement ins(c, QStringLiteral("INSERT INTO SCMrpDetail (OrderNo, GoodsNo, Quantity, OrderName, BillOrderNo, WorkDate, InOutFlag) "
                                                "VALUES (?, ?, ?, ?, ?, ?, 0)"));
    Connection::Statement material(c, QStringLiteral("INSERT INTO SCMrpDetail (OrderNo, GoodsNo, Quantity, OrderName, BillOrderNo, WorkDate, InOutFlag) "
                                                     "VALUES (?, ?, ?, ?, ?, ?, 1)"));
    // Gives the need per unit with loss added: a Quantity of 2 with a LoseRate of 5 gives 2.1, so
    // a plan for 10 needs 21. It reads the direct components of the goods and does not go down
    // into theirs.
    Connection::Statement components(c, QStringLiteral("SELECT CGoodsNo, COALESCE(Quantity,0)*(1+COALESCE(LoseRate,0)/100.0) FROM JBGoodsCombine "
                                                       "WHERE GoodsNo=? ORDER BY CGoodsNo"));
    QStringList goods;
    QHash<QString, QVariant> firstNeed;
    for (int r = 0; r < lines.rowCount(); ++r) {
        if (!ticked(lines, r))
            continue;
        const QString g = lines.value(r, QStringLiteral("GoodsNo")).toString();
        const double q = lines.value(r, QStringLiteral("Quantity")).toDouble();
        const QVariant plan = lines.value(r, QStringLiteral("OrderNo")), need = lines.value(r, QStringLiteral("FinishDate"));
        ins.exec(Params{no, g, q, QStringLiteral("计划生产需求"), plan, need});
        // The option governs the component rows as a whole; without it only the plan's own need is
        // written.
        if (options.lossRate) {
            const Dataset bom = components.query(Params{g});
            for (int m = 0; m < bom.rowCount(); ++m)
                material.exec(Params{no, bom.value(m, 0), q * bom.value(m, 1).toDouble(), QStringLiteral("物料需求"), plan, need});
        }
        // Keeps each goods once and the earliest finish date of its ticked lines, which later
        // dates the safety stock need.
        if (!goods.contains(g)) {
            goods << g;
            firstNeed.insert(g, need);
        } else if (need.toDateTime() < firstNeed.value(g).toDateTime()) {
            firstNeed.insert(g, need);
        }
    }
    // The shortfall is worked out per goods and not per line, so goods planned on several lines
    // are not topped up several times.
    if (options.safetyStock) {
        Connection::Statement shortfall(c, QStringLiteral("SELECT COALESCE(g.MinStorage,0)-COALESCE((SELECT SUM(a.Quantity) FROM CKCurrStore a "
                                                          "JOIN JBStore b ON a.StoreNo=b.StoreNo WHERE COALESCE(b.MrpFlag,0)=1 "
                                                          "AND a.GoodsNo=g.GoodsNo),0) FROM JBGoods g WHERE g.GoodsNo=?"));
        for (const QString &g : goods) {
            const double missing = shortfall.query(Params{g}).value(0, 0).toDouble();
            // A minimum of 50 against 30 in the planning stores gives a need of 20. Stock at or
            // above the minimum writes no row, and the row names no plan because it belongs to
            // none.
            if (missing > 0)
                ins.exec(Params{no, g, missing, QStringLiteral("安全库存需求"), QVariant(), firstNeed.value(g)});
        }
    }
    t.commit();
    return no;
}

} // namespace tavro::documents
