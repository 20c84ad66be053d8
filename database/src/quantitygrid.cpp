#include "tavro/database/quantity.h"
#include "tavro/database/stock.h"

#include "tavro/platform/connection.h"

namespace tavro::db {

void putQuantitiesOnGrid(Connection &conn)
{
    for (const auto &[table, column] : storedQuantitySums()) {
        if (!conn.tableExists(table))
            continue;
        const QString grid = quantityOnGridSql(column);
        // A stock row's value follows its quantity at its cost.
        const QString value = table == QLatin1String("CKCurrStore") && column == QLatin1String("Quantity")
            ? QStringLiteral(", Amount=%1*COALESCE(CostPrice,0)").arg(grid)
            : QString();
        conn.exec(QStringLiteral("UPDATE %1 SET %2=%3%4 WHERE %2 IS NOT NULL AND %2<>%3").arg(table, column, grid, value));
    }
    // Approved orders and returns left open though fulfilled to the grid are closed; none is
    // opened, so an order closed by hand stays closed.
    for (int jxFlag = 0; jxFlag < kOrderKinds; ++jxFlag) {
        const OrderTarget k = orderTarget(jxFlag);
        if (!conn.tableExists(k.header) || !conn.tableExists(k.lines))
            continue;
        updateOrderFinishFlags(conn, jxFlag,
                               QStringLiteral("SELECT h.OrderNo FROM %1 h WHERE h.CheckFlag=1 AND COALESCE(h.FinishFlag,0)=0 AND EXISTS "
                                              "(SELECT 1 FROM %2 l WHERE l.OrderNo=h.OrderNo AND COALESCE(l.%3,0)<>0)")
                                   .arg(k.header, k.lines, k.column));
    }
}

} // namespace tavro::db
