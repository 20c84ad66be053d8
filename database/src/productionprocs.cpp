#include "tavro/database/production.h"
#include "tavro/database/quantity.h"
#include "tavro/database/stock.h"

#include "tavro/platform/dataset.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/sqltext.h"

#include <memory>

namespace tavro::db {

namespace {

void returnRows(ProcedureCall &call, Dataset rows)
{
    rows.first();
    call.rows = std::make_shared<Dataset>(std::move(rows));
}

// The open remainder of a line (ordered less done), on the quantity grid, and the test that
// something is left at that grid: a line delivered to the grid is no need.
QString openQuantity(const QString &ordered, const QString &done)
{
    return quantityOnGridSql(QStringLiteral("COALESCE(%1,0)-COALESCE(%2,0)").arg(ordered, done));
}

QString somethingOpen(const QString &ordered, const QString &done)
{
    return QStringLiteral("NOT (%1)").arg(quantityReachesSql(QStringLiteral("COALESCE(%1,0)").arg(done), QStringLiteral("COALESCE(%1,0)").arg(ordered)));
}

const QString kOpenSalesQty = openQuantity(QStringLiteral("d.Quantity"), QStringLiteral("d.OutStoreQty"));
const QString kSalesOpen = somethingOpen(QStringLiteral("d.Quantity"), QStringLiteral("d.OutStoreQty"));

// P_AutoCreatePlan (@BeginDate, @EndDate, @ORderNo, @GoodsCode): the lines of approved, unfinished,
// not stopped sales orders not yet planned, of goods made by a bill of materials, delivered in
// the period, their number and goods code containing the texts given; the quantity to plan and
// the finish date start as the open quantity and the delivery date.
void autoCreatePlan(Connection &conn, ProcedureCall &call)
{
    const NamedParams p{{QStringLiteral("b"), call.arg(0)},
                        {QStringLiteral("e"), call.arg(1)},
                        {QStringLiteral("no"), QLatin1Char('%') + sql::escapeLike(call.argText(2).trimmed()) + QLatin1Char('%')},
                        {QStringLiteral("code"), QLatin1Char('%') + sql::escapeLike(call.argText(3).trimmed()) + QLatin1Char('%')}};
    returnRows(call, conn.query(QStringLiteral(
                                    "SELECT 0 AS btSelect, h.OrderDate, h.DeliveryDate, d.OrderNo, d.SerialNo, d.GoodsNo, g.GoodsCode, g.GoodsName, "
                                    "g.Model, g.BaseUnit, d.Quantity, %1 AS PQuantity, h.DeliveryDate AS FinishDate "
                                    "FROM XSOrderDetail d JOIN XSOrder h ON h.OrderNo=d.OrderNo JOIN JBGoods g ON g.GoodsNo=d.GoodsNo "
                                    "WHERE COALESCE(h.CheckFlag,0)=1 AND COALESCE(h.FinishFlag,0)=0 AND COALESCE(h.StopFlag,0)=0 "
                                    "AND COALESCE(d.PlanFlag,0)=0 AND COALESCE(g.CombineFlag,0)=1 AND %2 "
                                    "AND DayDiff(h.DeliveryDate,:b)<=0 AND DayDiff(h.DeliveryDate,:e)>=0 "
                                    "AND d.OrderNo LIKE :no ESCAPE '\\' AND COALESCE(g.GoodsCode,'') LIKE :code ESCAPE '\\' "
                                    "ORDER BY h.DeliveryDate, d.OrderNo, d.SerialNo")
                                    .arg(kOpenSalesQty, kSalesOpen),
                                p));
}

// P_MrpCalSCPlan (@GoodsNo): the dated flows of one goods in the order they are applied: the
// open lines of approved sales orders not listed in the connection's SCMrpOrder_Temp go out on
// their delivery day; approved processing orders not yet received and approved, not stopped plans
// not yet put into processing come in on their finish day. Within a day inflows come first. A flow
// without a day is due at once: it comes before every dated one, on both engines alike. An
// empty @GoodsNo gives the flows of every goods of the connection's TempMRPGoods at once, by
// goods, so that a run over many goods reads them in one statement.
void mrpCalSCPlan(Connection &conn, ProcedureCall &call)
{
    EnsurePlanningScratch(conn);
    const QString goods = call.argText(0);
    NamedParams params;
    QString of = QStringLiteral("EXISTS (SELECT 1 FROM TempMRPGoods t WHERE t.GoodsNo=%1.GoodsNo)");
    if (!goods.isEmpty()) {
        of = QStringLiteral("%1.GoodsNo=:g");
        params.insert(QStringLiteral("g"), goods);
    }
    returnRows(call, conn.query(QStringLiteral(
                                    "SELECT GoodsNo, WorkDate, OrderName, OrderNo, InOutFlag, Quantity FROM ("
                                    "SELECT d.GoodsNo, h.DeliveryDate AS WorkDate, '销售订单' AS OrderName, d.OrderNo, 1 AS InOutFlag, SUM(%1) AS Quantity "
                                    "FROM XSOrderDetail d JOIN XSOrder h ON h.OrderNo=d.OrderNo WHERE %2 AND COALESCE(h.CheckFlag,0)=1 "
                                    "AND COALESCE(h.FinishFlag,0)=0 AND COALESCE(h.StopFlag,0)=0 AND %5 "
                                    "AND NOT EXISTS (SELECT 1 FROM SCMrpOrder_Temp t WHERE t.OrderNo=d.OrderNo) GROUP BY d.GoodsNo, h.DeliveryDate, d.OrderNo "
                                    "UNION ALL SELECT m.GoodsNo, m.EndDate, '生产单', m.OrderNo, 0, %6 FROM SCManuOrder m "
                                    "WHERE %3 AND COALESCE(m.CheckFlag,0)=1 AND COALESCE(m.InAllFlag,0)=0 AND %7 "
                                    "UNION ALL SELECT p.GoodsNo, p.FinishDate, '主生产计划单', p.OrderNo, 0, %8 FROM SCMPlan p "
                                    "WHERE %4 AND COALESCE(p.CheckFlag,0)=1 AND COALESCE(p.StopFlag,0)=0 AND %9) x "
                                    "ORDER BY GoodsNo, CASE WHEN WorkDate IS NULL THEN 0 ELSE 1 END, WorkDate, InOutFlag, OrderNo")
                                    .arg(kOpenSalesQty, of.arg(QLatin1String("d")), of.arg(QLatin1String("m")), of.arg(QLatin1String("p")), kSalesOpen,
                                         openQuantity(QStringLiteral("m.Quantity"), QStringLiteral("m.InStoreQty")),
                                         somethingOpen(QStringLiteral("m.Quantity"), QStringLiteral("m.InStoreQty")),
                                         openQuantity(QStringLiteral("p.Quantity"), QStringLiteral("p.ManuQuantity")),
                                         somethingOpen(QStringLiteral("p.Quantity"), QStringLiteral("p.ManuQuantity"))),
                                params));
}

// P_GetTSStoreQty (@GoodsNo, @BeginDate, @EndDate, @IsZhengHe): the sums of one bucket of a
// goods' projection: sales-order needs, other needs, planned receipts and suggested production.
void getTSStoreQty(Connection &conn, ProcedureCall &call)
{
    returnRows(call, conn.query(QStringLiteral(
                                    "SELECT COALESCE(SUM(CASE WHEN InOutFlag=1 AND OrderName='销售订单' THEN Quantity ELSE 0 END),0) AS OrderNeedQty, "
                                    "COALESCE(SUM(CASE WHEN InOutFlag=1 AND OrderName<>'销售订单' THEN Quantity ELSE 0 END),0) AS OtherNeedQty, "
                                    "COALESCE(SUM(CASE WHEN InOutFlag=0 AND OrderName NOT IN ('期初库存','建议生产') THEN Quantity ELSE 0 END),0) "
                                    "AS PlanReciveQty, "
                                    "COALESCE(SUM(CASE WHEN OrderName='建议生产' THEN Quantity ELSE 0 END),0) AS SCQty "
                                    "FROM SCMrpPlanBala WHERE GoodsNo=:g AND COALESCE(IsZhengHe,0)=:z AND OrderName<>'期初库存' "
                                    "AND DayDiff(WorkDate,:b)<=0 AND DayDiff(WorkDate,:e)>=0"),
                                NamedParams{{QStringLiteral("g"), call.argText(0)},
                                            {QStringLiteral("b"), call.arg(1)},
                                            {QStringLiteral("e"), call.arg(2)},
                                            {QStringLiteral("z"), call.argInt(3)}}));
}

// P_MrpPlanORder: the planned production an MRP run proposes: approved, not stopped plans with a
// quantity not yet put into processing.
void mrpPlanOrder(Connection &conn, ProcedureCall &call)
{
    returnRows(call, conn.query(QStringLiteral(
        "SELECT 0 AS btSelect, a.OrderDate AS PlanDate, a.FinishDate, a.OrderNo, a.GoodsNo, b.GoodsCode, b.GoodsName, b.Model, b.BaseUnit, "
        "%1 AS Quantity FROM SCMPlan a LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo "
        "WHERE COALESCE(a.CheckFlag,0)=1 AND COALESCE(a.StopFlag,0)=0 AND %2 "
        "ORDER BY a.FinishDate, a.OrderNo")
                                    .arg(openQuantity(QStringLiteral("a.Quantity"), QStringLiteral("a.ManuQuantity")),
                                         somethingOpen(QStringLiteral("a.Quantity"), QStringLiteral("a.ManuQuantity")))));
}

// Expand (@GoodsCode, @GoodsName): the printed expansion of the bills of materials whose parent's
// code and name contain the texts: each root and, depth-first below it, its components with their
// level, the quantity in their parent, the loss rate and what one root needs of them. A goods met
// again on its own path is printed once, marked, and not followed.
void expand(Connection &conn, ProcedureCall &call)
{
    Dataset rows;
    const auto text = QMetaType::fromType<QString>();
    const auto num = QMetaType::fromType<double>();
    for (const auto &[name, type] : {std::pair{"RootCode", text}, {"RootName", text}, {"Level", QMetaType::fromType<int>()}, {"ItemName", text},
                                     {"GoodsCode", text}, {"GoodsName", text}, {"Model", text}, {"BaseUnit", text}, {"Quantity", num},
                                     {"LoseRate", num}, {"TotalQty", num}})
        rows.addField(QLatin1String(name), type);
    QString rootCode, rootName;
    for (const BomNode &n : ExpandBom(conn, call.argText(0).trimmed(), call.argText(1).trimmed())) {
        if (n.depth == 0) {
            rootCode = n.goodsCode;
            rootName = n.goodsName;
        }
        rows.append();
        rows.setValue(QStringLiteral("RootCode"), rootCode);
        rows.setValue(QStringLiteral("RootName"), rootName);
        rows.setValue(QStringLiteral("Level"), n.depth);
        rows.setValue(QStringLiteral("ItemName"), QString(n.depth * 2, QChar(0x3000)) + n.goodsName + (n.cycle ? QStringLiteral("（循环）") : QString()));
        rows.setValue(QStringLiteral("GoodsCode"), n.goodsCode);
        rows.setValue(QStringLiteral("GoodsName"), n.goodsName);
        rows.setValue(QStringLiteral("Model"), n.model);
        rows.setValue(QStringLiteral("BaseUnit"), n.baseUnit);
        rows.setValue(QStringLiteral("Quantity"), n.depth == 0 ? 1.0 : n.quantity);
        rows.setValue(QStringLiteral("LoseRate"), n.loseRate);
        rows.setValue(QStringLiteral("TotalQty"), n.totalQuantity);
        rows.post();
    }
    rows.mergeChanges();
    returnRows(call, std::move(rows));
}

} // namespace

void registerProductionProcedures()
{
    procedures::add(QStringLiteral("P_AutoCreatePlan"), autoCreatePlan);
    procedures::add(QStringLiteral("P_MrpCalSCPlan"), mrpCalSCPlan);
    procedures::add(QStringLiteral("P_GetTSStoreQty"), getTSStoreQty);
    procedures::add(QStringLiteral("P_MrpPlanORder"), mrpPlanOrder);
    procedures::add(QStringLiteral("Expand"), expand);
}

} // namespace tavro::db
