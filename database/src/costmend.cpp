// A goods' cost destroyed by a division by a binary hair of stock, put right once by the upgrade.

#include "internal.h"
#include "tavro/database/quantity.h"
#include "tavro/database/stock.h"
#include "tavro/database/stockmovements.h"

namespace tavro::db::detail {

namespace {

// The largest figure a cost can be typed or saved as (the documents refuse a line beyond it).
constexpr double kCostFigureRange = 99999999;

// The tables that keep, per line (a kit: on its header), the cost an approval found and the one it
// left: un-approving them puts such a cost back.
const char *const kCostKeepers[] = {"CKJHCheckDetail",      "JHReOrderDetail", "CKInitStoreDetail",
                                    "SCInStoreOrderDetail", "CKCombine",       "CKAdjustPcDetail"};

// The sales lines, which carry the cost they were sold at.
const char *const kSalesLines[] = {"QTSaleOrderDetail", "CKXSCheckDetail"};

} // namespace

// Before costs were averaged at the quantity precision, a stock left a hair above zero (0.1 + 0.2
// received, 0.3 returned: 5.55e-17 held) became a divisor and a goods' cost came out as
// -10808639105689184: beyond the figure range, so the goods could be neither bought, sold nor
// repriced. Such a cost lies far beyond the reach of every price the goods was bought at: the
// stock a cost is divided by is at least one quantity step, so a sound moving average stays within
// the largest price times the quantity moved over that step, every stock-in counted (an average
// spreads over stock that came in by any kind, 其他收发货单 too). A cost beyond that reach (or beyond
// the figure range) is taken for destroyed and becomes the quantity-weighted price of what the
// goods was bought at (approved receipts, opening stock and production stock-ins; 0 without any):
// the goods' cost with its stock rows' cost and value, the costs the approvals kept on their lines
// (so that an un-approval puts no destroyed cost back), and the cost of the sales lines that
// carry one, with their deliveries' cost totals.
void mendDestroyedCosts(Connection &conn)
{
    conn.exec(QStringLiteral("DROP TABLE IF EXISTS tmpCostMend"));
    const QString bought =
        QStringLiteral("SELECT d.GoodsNo, d.Price AS P, d.Quantity AS Q FROM CKJHCheckDetail d JOIN CKJHCheck h ON h.OrderNo=d.OrderNo "
                       "WHERE h.CheckFlag=1 AND h.InOutTypeNo=1 UNION ALL SELECT d.GoodsNo, d.CKPrice, d.Quantity FROM CKInitStoreDetail d "
                       "JOIN CKInitStore h ON h.OrderNo=d.OrderNo WHERE h.CheckFlag=1 UNION ALL SELECT d.GoodsNo, d.CKPrice, d.Quantity "
                       "FROM SCInStoreOrderDetail d JOIN SCInStoreOrder h ON h.OrderNo=d.OrderNo WHERE h.CheckFlag=1");
    const QString reach = costReachSql(QStringLiteral("p"));
    const QString range = QString::number(kCostFigureRange, 'f', 0);
    conn.exec(QStringLiteral("CREATE TEMP TABLE tmpCostMend AS SELECT g.GoodsNo AS GoodsNo, COALESCE(g.CostPrice,0) AS Was, "
                             "CASE WHEN p.GoodsNo IS NULL OR %1>%2 THEN %2 ELSE %1 END AS Reach, COALESCE(b.Cost,0) AS Cost FROM JBGoods g "
                             "LEFT JOIN (%3) p ON p.GoodsNo=g.GoodsNo "
                             "LEFT JOIN (SELECT GoodsNo, SUM(Q*COALESCE(P,0))/SUM(Q) AS Cost FROM (%4) l WHERE %5 GROUP BY GoodsNo) b "
                             "ON b.GoodsNo=g.GoodsNo")
                  .arg(reach, range, costReachPricesSql(), bought, belowZeroQuantitySql(QStringLiteral("-Q"))));
    const auto destroyed = [](const QString &value) { return QStringLiteral("%1 IS NOT NULL AND NOT (ABS(%1)<=m.Reach)").arg(value); };
    const QString mended = QStringLiteral("(SELECT m.Cost FROM tmpCostMend m WHERE m.GoodsNo=%1.GoodsNo)");
    const QString where = QStringLiteral(" WHERE EXISTS (SELECT 1 FROM tmpCostMend m WHERE m.GoodsNo=%1.GoodsNo AND %2)");
    conn.exec(QStringLiteral("UPDATE JBGoods SET CostPrice=") + mended.arg(QStringLiteral("JBGoods")) +
              where.arg(QStringLiteral("JBGoods"), destroyed(QStringLiteral("m.Was"))));
    restateStockValue(conn, QStringLiteral("SELECT m.GoodsNo FROM tmpCostMend m WHERE %1").arg(destroyed(QStringLiteral("m.Was"))), {});
    for (const char *table : kCostKeepers) {
        const QString t = QLatin1String(table);
        for (const char *column : {"CostFound", "CostLeft"}) {
            const QString c = t + QLatin1Char('.') + QLatin1String(column);
            conn.exec(QStringLiteral("UPDATE %1 SET %2=%3").arg(t, QLatin1String(column), mended.arg(t)) + where.arg(t, destroyed(c)));
        }
    }
    // The deliveries whose lines are mended sum their cost afresh.
    conn.exec(QStringLiteral("DROP TABLE IF EXISTS tmpCostMendSold"));
    conn.exec(QStringLiteral("CREATE TEMP TABLE tmpCostMendSold AS SELECT DISTINCT OrderNo FROM CKXSCheckDetail") +
              where.arg(QStringLiteral("CKXSCheckDetail"), destroyed(QStringLiteral("CKXSCheckDetail.CKPrice"))));
    for (const char *table : kSalesLines) {
        const QString t = QLatin1String(table);
        conn.exec(QStringLiteral("UPDATE %1 SET CKPrice=%2, CKAmount=%2*COALESCE(Quantity,0)").arg(t, mended.arg(t)) +
                  where.arg(t, destroyed(t + QStringLiteral(".CKPrice"))));
    }
    conn.exec(QStringLiteral(
        "UPDATE CKXSCheck SET CKAmount=(SELECT SUM(COALESCE(d.CKAmount,0)) FROM CKXSCheckDetail d WHERE d.OrderNo=CKXSCheck.OrderNo) "
        "WHERE OrderNo IN (SELECT OrderNo FROM tmpCostMendSold)"));
    conn.exec(QStringLiteral("DROP TABLE IF EXISTS tmpCostMendSold"));
    conn.exec(QStringLiteral("DROP TABLE IF EXISTS tmpCostMend"));
}

} // namespace tavro::db::detail
