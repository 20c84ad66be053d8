#pragma once

#include "tavro/platform/connection.h"

#include <QString>
#include <QStringList>

// Helpers shared by the sources of the account-database library; not part of its interface.
namespace tavro::db::detail {

// Data files compiled into the library (schema and module SQL), under this resource folder.
inline const QString kResourceRoot = QStringLiteral(":/tavro/database");

QString readResource(const QString &path);
// Names of the files in a resource folder ending with suffix, sorted by name.
QStringList resourceFiles(const QString &folder, const QString &suffix);
// Parses every file of a resource folder ending with suffix, in name order, and joins the results.
template <class T, class Parse> QList<T> parseResources(const QString &folder, const QString &suffix, Parse parse)
{
    QList<T> out;
    for (const QString &name : resourceFiles(folder, suffix))
        out << parse(readResource(folder + QLatin1Char('/') + name), name);
    return out;
}

// The upgrade's step of data of schema version 63: a goods' cost destroyed by a division by a hair
// of stock recomputed (costmend.cpp).
void mendDestroyedCosts(Connection &conn);

// Removes a database created by a step that then failed, and moves conn to switchTo (or to no
// account set). Errors are swallowed: the caller is already reporting the original failure.
void dropQuietly(Connection &conn, const QString &dbName, const QString &switchTo = {});

// Rows for one table and column list, written as multi-row INSERTs of as many rows as the
// engines' limit of bound values per statement allows, rather than a round trip per row. into
// is "Table (Col1, Col2, ...)"; each added row holds one value per column. flush writes what is
// left (the owner calls it before relying on the rows).
class RowBatch {
public:
    RowBatch(Connection &conn, const QString &into, int columns) : m_conn(conn), m_into(into), m_columns(columns) {}
    void add(const Params &row)
    {
        m_values << row;
        ++m_rows;
        if ((m_rows + 1) * m_columns > kMaxBoundValues)
            flush();
    }
    void flush()
    {
        if (m_rows == 0)
            return;
        const QString marks = QLatin1Char('(') + QStringList(m_columns, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
        m_conn.exec(QStringLiteral("INSERT INTO %1 VALUES %2").arg(m_into, QStringList(m_rows, marks).join(QLatin1Char(','))), m_values);
        m_values.clear();
        m_rows = 0;
    }

    // Stays under the smallest limit of bound values per statement of the engines' builds.
    static constexpr int kMaxBoundValues = 900;

private:
    Connection &m_conn;
    const QString m_into;
    const int m_columns;
    Params m_values;
    int m_rows = 0;
};

} // namespace tavro::db::detail

namespace tavro::db {
// The dashboard's business overview, Operations (operations.cpp).
void registerOverviewProcedures();
// The monthly sales cross-tables of the till and the back office (salestotals.cpp).
void registerSalesTotalProcedures();
} // namespace tavro::db
