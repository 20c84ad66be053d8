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
    // The amounts of documents' lines (the tables "...Detail"), which an earlier program stored as
    // worked out (14.25495 for 1.5 x 8.41 taxed 13%). Headers stay: an approved document posted
    // its amount, which the partner's balance holds.
    for (const QString &table : conn.tableNames()) {
        if (!table.endsWith(QLatin1String("Detail"), Qt::CaseInsensitive))
            continue;
        const QStringList columns = conn.columnNames(table);
        for (const QString &column : lineMoneyColumns()) {
            if (!columns.contains(column, Qt::CaseInsensitive))
                continue;
            const QString onGrid = moneyOnGridSql(column);
            conn.exec(QStringLiteral("UPDATE %1 SET %2=%3 WHERE %2<>%3").arg(table, column, onGrid));
        }
    }
}

} // namespace tavro::db
