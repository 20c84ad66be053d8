#include "tavro/database/accountdb.h"
#include "tavro/database/money.h"

#include "tavro/platform/connection.h"

namespace tavro::db {

void mendMoneyOffGrid(Connection &conn)
{
    // One statement per column, touching only the rows off the grid; a set mended before (or made
    // by this program) has none.
    for (const auto &[table, column] : storedMoneySums()) {
        if (!conn.tableExists(table))
            continue;
        const QString onGrid = moneyOnGridSql(column);
        conn.exec(QStringLiteral("UPDATE %1 SET %2=%3 WHERE %2<>%3").arg(table, column, onGrid));
    }
}

} // namespace tavro::db
