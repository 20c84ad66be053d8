#include "tavro/database/quantity.h"
#include "tavro/database/stock.h"

#include "tavro/platform/connection.h"

namespace tavro::db {

namespace {

// One stored sum of quantities and the rows that hold it.
struct SumColumn {
    const char *table, *column;
};

// The columns the program moves by relative updates of typed quantities.
constexpr SumColumn kSumColumns[] = {
    {"CKCurrStore", "Quantity"},         {"CKCurrStore", "LoseQty"},        {"CKCurrStoreCS", "Quantity"},
    {"JHOrderDetail", "InStoreQty"},     {"JHOrderDetail", "ReturnQty"},    {"JHOrderDetailCS", "InStoreQty"},
    {"JHReOrderDetail", "InStoreQty"},   {"JHReOrderDetailCS", "InStoreQty"}, {"XSOrderDetail", "OutStoreQty"},
    {"XSOrderDetail", "ReturnQty"},      {"XSOrderDetailCS", "OutStoreQty"}, {"XSReOrderDetail", "InStoreQty"},
    {"XSReOrderDetailCS", "InStoreQty"}, {"SCManuOrder", "InStoreQty"},     {"SCManuOrderDetail", "TakeQuantity"},
    {"SCMPlan", "ManuQuantity"},
};

// The order tables by their kind (as P_UpdateJXOrderFinishi numbers them) and fulfilled column.
struct OrderKind {
    int jxFlag;
    const char *header, *lines, *column;
};

constexpr OrderKind kOrderKinds[] = {
    {0, "JHOrder", "JHOrderDetail", "InStoreQty"},
    {1, "JHReOrder", "JHReOrderDetail", "InStoreQty"},
    {2, "XSOrder", "XSOrderDetail", "OutStoreQty"},
    {3, "XSReOrder", "XSReOrderDetail", "InStoreQty"},
};

} // namespace

void putQuantitiesOnGrid(Connection &conn)
{
    for (const SumColumn &c : kSumColumns) {
        const QString table = QLatin1String(c.table), column = QLatin1String(c.column);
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
    for (const OrderKind &k : kOrderKinds) {
        const QString header = QLatin1String(k.header), lines = QLatin1String(k.lines);
        if (!conn.tableExists(header) || !conn.tableExists(lines))
            continue;
        updateOrderFinishFlags(conn, k.jxFlag,
                               QStringLiteral("SELECT h.OrderNo FROM %1 h WHERE h.CheckFlag=1 AND COALESCE(h.FinishFlag,0)=0 AND EXISTS "
                                              "(SELECT 1 FROM %2 l WHERE l.OrderNo=h.OrderNo AND COALESCE(l.%3,0)<>0)")
                                   .arg(header, lines, QLatin1String(k.column)));
    }
}

} // namespace tavro::db
