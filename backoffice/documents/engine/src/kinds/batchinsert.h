#pragma once

#include "tavro/platform/connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace tavro::documents {

// Rows into a table ("Name (Col, ...)"), a few per statement; a fixed column may be added with a
// literal value (fixedColumn, fixedValue), the same on every row.
inline void insertBatched(Connection &c, const QString &tableAndColumns, const QList<Params> &rows, const QString &fixedColumn = {},
                          const QString &fixedValue = {})
{
    if (rows.isEmpty())
        return;
    QString head = tableAndColumns;
    const int width = int(rows.first().size());
    QString row = QLatin1Char('(') + QStringList(width, QStringLiteral("?")).join(QLatin1Char(','));
    if (!fixedColumn.isEmpty()) {
        head.insert(head.lastIndexOf(QLatin1Char(')')), QStringLiteral(", ") + fixedColumn);
        row += QLatin1Char(',') + fixedValue;
    }
    row += QLatin1Char(')');
    // A few rows per round trip, yet few values per statement: binding slows down with their
    // number on the embedded engine (a save of 200 lines x 6 sizes took four times as long with
    // 100 rows per statement).
    const int chunk = std::max(1, 150 / width);
    for (qsizetype from = 0; from < rows.size(); from += chunk) {
        const qsizetype n = std::min<qsizetype>(chunk, rows.size() - from);
        Params values;
        values.reserve(n * width);
        for (qsizetype r = from; r < from + n; ++r)
            values << rows.at(r);
        c.exec(QStringLiteral("INSERT INTO ") + head + QStringLiteral(" VALUES ") + QStringList(int(n), row).join(QLatin1Char(',')), values);
    }
}

} // namespace tavro::documents
