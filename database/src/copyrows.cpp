/*
 * Copies the rows of one table that meet a condition into another table, on the same connection or
 * across two. Columns are paired by name first, and the paired lists then shape both the SELECT
 * and the INSERT. All writes to the destination share one transaction, committed last.
 */
#include "tavro/database/accountdb.h"

#include "internal.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"

#include <QSqlQuery>

namespace tavro::db {

int copyTableRows(Connection &src, Connection &dst, const QString &srcTable, const QString &dstTable, const QString &condition)
{
    sql::requireIdentifier(srcTable);
    sql::requireIdentifier(dstTable);
    const QStringList dstColumns = dst.columnNames(dstTable);
    // A destination without columns means nothing to copy, while a source without them is an
    // error.
    if (dstColumns.isEmpty())
        return 0;
    const QStringList srcColumns = src.columnNames(srcTable);
    if (srcColumns.isEmpty())
        throw DbError(QStringLiteral("数据表%1不存在！").arg(srcTable));

    // PostgreSQL reports names in lower case, so columns pair up without regard to case.
    QStringList from;
    QStringList to;
    for (const QString &s : srcColumns) {
        for (const QString &d : dstColumns) {
            // Both lists grow together, so from[i] always feeds to[i]; source columns without a
            // partner are left out.
            if (s.compare(d, Qt::CaseInsensitive) == 0) {
                from << s;
                to << d;
                break;
            }
        }
    }
    if (from.isEmpty())
        return 0;
    const QString where = condition.trimmed().isEmpty() ? QStringLiteral("1=1") : condition;
    // One arg() call fills all three places in a single pass, so a condition holding LIKE '%1'
    // stays intact.
    const QString select = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(from.join(QStringLiteral(", ")), srcTable, where);

    Transaction t(dst);
    int copied = 0;
    if (&src == &dst) {
        copied = dst.exec(QStringLiteral("INSERT INTO %1 (%2) ").arg(dstTable, to.join(QStringLiteral(", "))) + select);
    } else {
        // Rows cross between connections in multi-row inserts, not a round trip per row.
        detail::RowBatch insert(dst, QStringLiteral("%1 (%2)").arg(dstTable, to.join(QStringLiteral(", "))), int(to.size()));
        QSqlQuery rows = src.run(select, Params{});
        Params values(from.size());
        while (nextRow(rows)) {
            for (int i = 0; i < from.size(); ++i)
                values[i] = rows.value(i);
            insert.add(values);
            ++copied;
        }
        // Writes what the batch still holds, before the identity sync and commit.
        insert.flush();
    }
    if (copied > 0)
        dst.driver().syncIdentity(dst, dstTable);
    t.commit();
    return copied;
}

} // namespace tavro::db
