#include "tavro/database/stock.h"
#include "tavro/database/quantity.h"

#include "tavro/platform/dataset.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/sqldriver.h"

namespace tavro::db {

namespace {

// The whole-store count summary's counted cells, a scratch table of the connection.
const QString kCountedCells = QStringLiteral("TmpCheckAllCells");

// " ORDER BY <n>" where the engine locks rows, so that writers meet common rows in key order.
QString lockOrder(Connection &conn, const QString &columns)
{
    return conn.driver().lockRowsClause().isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + columns;
}

// P_UpdateCKLose (@StoreNo, @ORderNo, @blnAdd): adds (1) or takes off (0) a loss document's line
// quantities to CKCurrStore.LoseQty of the store, per goods, creating missing stock rows.
void updateCKLose(Connection &conn, ProcedureCall &call)
{
    const NamedParams p{{QStringLiteral("store"), call.argText(0)},
                        {QStringLiteral("no"), call.argText(1)},
                        {QStringLiteral("sg"), call.argInt(2) == 1 ? 1 : -1}};
    conn.exec(QStringLiteral("INSERT INTO CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty) "
                             "SELECT :store, GoodsNo, 0, %2, 0, %3 FROM CKLoseDetail "
                             "WHERE OrderNo=:no AND COALESCE(GoodsNo,'')<>'' GROUP BY GoodsNo%1 "
                             "ON CONFLICT (GoodsNo, StoreNo) DO UPDATE SET LoseQty=%4")
                  .arg(lockOrder(conn, QStringLiteral("2")), goodsCost(QStringLiteral("CKLoseDetail.GoodsNo")),
                       quantityOnGridSql(QStringLiteral(":sg*SUM(COALESCE(Quantity,0))")),
                       quantityOnGridSql(QStringLiteral("COALESCE(CKCurrStore.LoseQty,0)+excluded.LoseQty"))),
              p);
}

// P_CreateNoCheckGoods (@OrderNo, @StoreNo): makes a method-one count a full count. Every goods
// the store holds (total or any cell not zero at the quantity precision) that the sheet lacks gets a line counted 0 (in its
// base unit: "0" and the unit shown), with a row per stocked cell, so that posting the sheet
// clears it.
void createNoCheckGoods(Connection &conn, ProcedureCall &call)
{
    const NamedParams p{{QStringLiteral("no"), call.argText(0)}, {QStringLiteral("store"), call.argText(1)}};
    const QString cellHeld = QStringLiteral("NOT (%1)").arg(quantityIsZeroSql(QStringLiteral("COALESCE(c.Quantity,0)")));
    const QString missing = QStringLiteral(
        "FROM CKCurrStore s WHERE s.StoreNo=:store AND (NOT (%1) OR EXISTS (SELECT 1 FROM CKCurrStoreCS c "
        "WHERE c.StoreNo=s.StoreNo AND c.GoodsNo=s.GoodsNo AND %2)) "
        "AND NOT EXISTS (SELECT 1 FROM CKCheckDetail d WHERE d.OrderNo=:no AND d.GoodsNo=s.GoodsNo)")
        .arg(quantityIsZeroSql(QStringLiteral("COALESCE(s.Quantity,0)")), cellHeld);
    const int first = conn.scalar(QStringLiteral("SELECT COALESCE(MAX(SerialNo),0) FROM CKCheckDetail WHERE OrderNo=:no"), p).toInt();
    NamedParams q = p;
    q.insert(QStringLiteral("first"), first);
    conn.exec(QStringLiteral("INSERT INTO CKCheckDetail (OrderNo, SerialNo, GoodsNo, AccountQuantity, RealQuantity, Quantity, UnitRate, "
                             "UnitQuantity, Unit, MixUnit, CKPrice, CKAmount) "
                             "SELECT :no, :first + ROW_NUMBER() OVER (ORDER BY x.GoodsNo), x.GoodsNo, x.Q, 0, -x.Q, 1, 0, g.BaseUnit, "
                             "'0' || g.BaseUnit, COALESCE(g.CostPrice,0), -x.Q*COALESCE(g.CostPrice,0) "
                             "FROM (SELECT s.GoodsNo, COALESCE(s.Quantity,0) AS Q %1) x LEFT JOIN JBGoods g ON g.GoodsNo=x.GoodsNo")
                  .arg(missing),
              q);
    conn.exec(QStringLiteral("INSERT INTO CKCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, AccountQuantity, RealQuantity, Quantity) "
                             "SELECT :no, d.SerialNo, c.ColorNo, c.SizeNo, c.Quantity, 0, -c.Quantity FROM CKCheckDetail d "
                             "JOIN CKCurrStoreCS c ON c.StoreNo=:store AND c.GoodsNo=d.GoodsNo "
                             "WHERE d.OrderNo=:no AND d.SerialNo>:first AND %1")
                  .arg(cellHeld),
              q);
    conn.exec(QStringLiteral("UPDATE CKCheck SET Amount=(SELECT COALESCE(SUM(COALESCE(CKAmount,0)),0) FROM CKCheckDetail WHERE OrderNo=:no) "
                             "WHERE OrderNo=:no"),
              p);
}

// P_CheckAll (@OrderNo, @StoreNo, out @ReturnMsg): 1 when the whole-store count has no count
// entry, 2 when one is unapproved; otherwise the approved entries are summed into its counted
// quantities (lines and colour x size rows; goods and cells counted but not loaded are added
// with book quantity 0), the differences and amounts follow, and 0 is returned. The entries are
// locked first, so none can change under the summary.
//
// Each line and each cell is written once, and only when its counted quantity changed, so a
// summary run again by the approval writes nothing that the one before it already wrote.
void checkAll(Connection &conn, ProcedureCall &call)
{
    NamedParams p{{QStringLiteral("no"), call.argText(0)}};
    call.outputs = {0};
    const QString lock = conn.driver().lockRowsClause();
    const Dataset entries = conn.query(QStringLiteral("SELECT OrderNo, CheckFlag FROM CKSaveCheck WHERE WholeOrderNo=:no ORDER BY OrderNo") + lock, p);
    if (entries.isEmpty()) {
        call.outputs = {1};
        return;
    }
    // The entries by their numbers: the server then sizes their lines from its statistics of
    // the line tables instead of guessing through the header join.
    QStringList names;
    for (int r = 0; r < entries.rowCount(); ++r) {
        if (entries.value(r, 1).toInt() != 1) {
            call.outputs = {2};
            return;
        }
        names << QStringLiteral(":e%1").arg(r);
        p.insert(QStringLiteral("e%1").arg(r), entries.value(r, 0));
    }
    const QString in = names.join(QLatin1Char(','));
    // The count and its entries were mostly written just now: the server plans the joins below
    // with their real sizes.
    conn.driver().refreshStatistics(conn, {QStringLiteral("CKWholeCheckDetail"), QStringLiteral("CKWholeCheckDetailCS"),
                                           QStringLiteral("CKSaveCheckDetail"), QStringLiteral("CKSaveCheckDetailCS")});
    // Counted quantities and their differences are sums of typed figures: kept on the quantity grid.
    const QString counted = QStringLiteral("SELECT d.GoodsNo, %2 AS Q FROM CKSaveCheckDetail d "
                                           "WHERE d.OrderNo IN (%1) AND COALESCE(d.GoodsNo,'')<>'' GROUP BY d.GoodsNo")
                                .arg(in, quantityOnGridSql(QStringLiteral("SUM(COALESCE(d.Quantity,0))")));
    // Goods counted but not loaded: new lines after the last.
    p.insert(QStringLiteral("first"), conn.scalar(QStringLiteral("SELECT COALESCE(MAX(SerialNo),0) FROM CKWholeCheckDetail WHERE OrderNo=:no"), p).toInt());
    conn.exec(QStringLiteral("INSERT INTO CKWholeCheckDetail (OrderNo, SerialNo, GoodsNo, GoodsCode, GoodsName, BarCode, Model, BaseUnit, "
                             "SmallUnit, BigUnit, BigUnitQty, ProduceArea, ProduceName, CSOptions, AccountQuantity, RealQuantity, Quantity, "
                             "CKPrice, CKAmount) "
                             "SELECT :no, :first + ROW_NUMBER() OVER (ORDER BY x.GoodsNo), x.GoodsNo, g.GoodsCode, g.GoodsName, g.BarCode, "
                             "g.Model, g.BaseUnit, g.SmallUnit, g.BigUnit, g.BigUnitQty, g.ProduceArea, g.ProduceName, g.CSOptions, 0, 0, 0, "
                             "COALESCE(g.CostPrice,0), 0 FROM (%1) x LEFT JOIN JBGoods g ON g.GoodsNo=x.GoodsNo "
                             "WHERE NOT EXISTS (SELECT 1 FROM CKWholeCheckDetail w WHERE w.OrderNo=:no AND w.GoodsNo=x.GoodsNo)")
                  .arg(counted),
              p);
    // The counted cells, by the line of the count that holds their goods, into a scratch table
    // keyed like the count's cells: adding the missing cells and setting the counted quantities
    // then look each cell up by its key instead of summing the entries again. Only a goods on
    // more than one entry line needs its cells summed; otherwise each row is its own cell.
    conn.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (SerialNo INTEGER NOT NULL, ColorNo VARCHAR(20) NOT NULL, "
                             "SizeNo VARCHAR(20) NOT NULL, Q DOUBLE PRECISION, PRIMARY KEY (SerialNo, ColorNo, SizeNo))")
                  .arg(kCountedCells));
    conn.exec(QStringLiteral("DELETE FROM %1").arg(kCountedCells));
    const bool repeats = conn.scalar(QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM CKSaveCheckDetail WHERE OrderNo IN (%1) "
                                                    "AND COALESCE(GoodsNo,'')<>'' GROUP BY GoodsNo HAVING COUNT(*)>1) THEN 1 ELSE 0 END")
                                         .arg(in),
                                     p)
                             .toInt()
        == 1;
    // The entry lines lead (the embedded engine keeps the order of a CROSS JOIN): each line's
    // cells are read as one range.
    conn.exec(QStringLiteral("INSERT INTO %1 (SerialNo, ColorNo, SizeNo, Q) SELECT w.SerialNo, c.ColorNo, c.SizeNo, %2 "
                             "FROM CKSaveCheckDetail d CROSS JOIN CKWholeCheckDetail w CROSS JOIN CKSaveCheckDetailCS c "
                             "WHERE d.OrderNo IN (%3) AND COALESCE(d.GoodsNo,'')<>'' AND w.OrderNo=:no AND w.GoodsNo=d.GoodsNo "
                             "AND c.OrderNo=d.OrderNo AND c.SerialNo=d.SerialNo%4")
                  .arg(kCountedCells, repeats ? quantityOnGridSql(QStringLiteral("SUM(COALESCE(c.Quantity,0))")) : QStringLiteral("COALESCE(c.Quantity,0)"), in,
                       repeats ? QStringLiteral(" GROUP BY w.SerialNo, c.ColorNo, c.SizeNo") : QString()),
              p);
    // An entry line without cells counts its goods' generic cell, as a stock posting books it.
    conn.exec(QStringLiteral("INSERT INTO %1 (SerialNo, ColorNo, SizeNo, Q) SELECT w.SerialNo, '001', '001', %3 "
                             "FROM CKSaveCheckDetail d JOIN CKWholeCheckDetail w ON w.OrderNo=:no AND w.GoodsNo=d.GoodsNo "
                             "WHERE d.OrderNo IN (%2) AND COALESCE(d.GoodsNo,'')<>'' AND NOT EXISTS (SELECT 1 FROM CKSaveCheckDetailCS c "
                             "WHERE c.OrderNo=d.OrderNo AND c.SerialNo=d.SerialNo) GROUP BY w.SerialNo "
                             "ON CONFLICT (SerialNo, ColorNo, SizeNo) DO UPDATE SET Q=%4")
                  .arg(kCountedCells, in, quantityOnGridSql(QStringLiteral("SUM(COALESCE(d.Quantity,0))")),
                       quantityOnGridSql(QStringLiteral("COALESCE(%1.Q,0)+excluded.Q").arg(kCountedCells))),
              p);
    // Cells counted but not loaded, on lines kept by colour and size (or without book stock).
    conn.exec(QStringLiteral("INSERT INTO CKWholeCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, AccountQuantity, RealQuantity, Quantity) "
                             "SELECT :no, x.SerialNo, x.ColorNo, x.SizeNo, 0, 0, 0 FROM %1 x JOIN CKWholeCheckDetail w "
                             "ON w.OrderNo=:no AND w.SerialNo=x.SerialNo WHERE NOT EXISTS (SELECT 1 FROM CKWholeCheckDetailCS e "
                             "WHERE e.OrderNo=:no AND e.SerialNo=x.SerialNo AND e.ColorNo=x.ColorNo AND e.SizeNo=x.SizeNo) "
                             "AND (COALESCE(w.AccountQuantity,0)=0 OR EXISTS (SELECT 1 FROM CKWholeCheckDetailCS f WHERE f.OrderNo=:no "
                             "AND f.SerialNo=w.SerialNo))")
                  .arg(kCountedCells),
              p);
    // The counted quantities: the sums over the entries, 0 where nothing was counted (the whole
    // book is then the difference), with their differences and amounts; one statement each.
    conn.exec(QStringLiteral("UPDATE CKWholeCheckDetail SET RealQuantity=y.Q, Quantity=y.D, CKAmount=COALESCE(CKWholeCheckDetail.CKPrice,0)*y.D "
                             "FROM (SELECT w.SerialNo, COALESCE(x.Q,0) AS Q, %2 AS D "
                             "FROM CKWholeCheckDetail w LEFT JOIN (%1) x ON x.GoodsNo=w.GoodsNo WHERE w.OrderNo=:no) y "
                             "WHERE CKWholeCheckDetail.OrderNo=:no AND CKWholeCheckDetail.SerialNo=y.SerialNo "
                             "AND (CKWholeCheckDetail.RealQuantity IS NULL OR CKWholeCheckDetail.RealQuantity<>y.Q "
                             "OR CKWholeCheckDetail.Quantity IS NULL OR CKWholeCheckDetail.Quantity<>y.D OR CKWholeCheckDetail.CKAmount IS NULL "
                             "OR CKWholeCheckDetail.CKAmount<>COALESCE(CKWholeCheckDetail.CKPrice,0)*y.D)")
                  .arg(counted, quantityOnGridSql(QStringLiteral("COALESCE(x.Q,0)-COALESCE(w.AccountQuantity,0)"))),
              p);
    // The cells whose count changed: a summary run again finds none and writes nothing.
    const QString changedCells = QStringLiteral(
        "SELECT y.* FROM (SELECT e.SerialNo, e.ColorNo, e.SizeNo, COALESCE(x.Q,0) AS Q, %2 AS D, e.RealQuantity AS R, e.Quantity AS E "
        "FROM CKWholeCheckDetailCS e LEFT JOIN %1 x ON x.SerialNo=e.SerialNo AND x.ColorNo=e.ColorNo AND x.SizeNo=e.SizeNo WHERE e.OrderNo=:no) y "
        "WHERE y.R IS NULL OR y.R<>y.Q OR y.E IS NULL OR y.E<>y.D")
                                     .arg(kCountedCells, quantityOnGridSql(QStringLiteral("COALESCE(x.Q,0)-COALESCE(e.AccountQuantity,0)")));
    if (conn.scalar(QStringLiteral("SELECT CASE WHEN EXISTS (%1) THEN 1 ELSE 0 END").arg(changedCells), p).toInt() == 1)
        conn.exec(QStringLiteral("UPDATE CKWholeCheckDetailCS SET RealQuantity=y.Q, Quantity=y.D "
                                 "FROM (%1) y WHERE CKWholeCheckDetailCS.OrderNo=:no AND CKWholeCheckDetailCS.SerialNo=y.SerialNo "
                                 "AND CKWholeCheckDetailCS.ColorNo=y.ColorNo AND CKWholeCheckDetailCS.SizeNo=y.SizeNo")
                      .arg(changedCells),
                  p);
    conn.exec(QStringLiteral("UPDATE CKWholeCheck SET Amount=(SELECT COALESCE(SUM(COALESCE(CKAmount,0)),0) FROM CKWholeCheckDetail "
                             "WHERE OrderNo=:no) WHERE OrderNo=:no"),
              p);
}

} // namespace

void registerWarehouseProcedures()
{
    procedures::add(QStringLiteral("P_UpdateCKLose"), updateCKLose);
    procedures::add(QStringLiteral("P_CreateNoCheckGoods"), createNoCheckGoods);
    procedures::add(QStringLiteral("P_CheckAll"), checkAll);
}

} // namespace tavro::db
