/*
 * Turns a module's stored field rows into grid columns, and saves the order and widths the grid
 * shows. Loading maps each row to a GridColumn and records the module number as a property of the
 * grid; saving passes the columns to the database layer in display order. A column's tag holds the
 * SerialNo of its row and is what ties a shown column back to the stored one.
 */
#include "tavro/core/gridlayout.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rights.h"
#include "tavro/database/accountdb.h"
#include "tavro/database/layouts.h"
#include "tavro/platform/connection.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QSet>

namespace tavro::core {

namespace {

// A field the dataset lacks gives an invalid value instead of an error, so each caller's default
// applies.
QVariant fieldValue(const Dataset &rows, int row, const char *field)
{
    const int f = rows.fieldIndex(QString::fromLatin1(field));
    return f >= 0 ? rows.value(row, f) : QVariant();
}

QString fieldText(const Dataset &rows, int row, const char *field)
{
    return fieldValue(rows, row, field).toString().trimmed();
}

// Flags are small integers on both engines; texts such as "true" from other sources count too.
bool flagValue(const QVariant &v, bool whenNull)
{
    if (v.isNull() || !v.isValid())
        return whenNull;
    // Numbers, also those held as text, are tested first: "0" is false and "2" is true. Text that
    // is neither a number nor a listed word is false, whatever whenNull says.
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok)
        return d != 0;
    const QString s = v.toString().trimmed().toLower();
    return s == QLatin1String("true") || s == QLatin1String("t") || s == QLatin1String("yes");
}

} // namespace

QString FigureFormat(const QString &fieldName)
{
    return db::figureFormat(fieldName);
}

QVector<GridColumn> columnsFromModuleFields(const Dataset &fields)
{
    QVector<GridColumn> out;
    for (int r = 0; r < fields.rowCount(); ++r) {
        GridColumn c;
        c.fieldName = fieldText(fields, r, "SqFieldName");
        if (c.fieldName.isEmpty())
            continue;
        c.title = fieldText(fields, r, "CClientName");
        if (c.title.isEmpty())
            c.title = fieldText(fields, r, "SqCFieldName");
        if (c.title.isEmpty())
            c.title = c.fieldName;
        const int width = fieldValue(fields, r, "ClientWidth").toInt();
        // A missing, unreadable, zero or negative width becomes 90.
        c.width = width < 1 ? 90 : width;
        // ClientVisibleFlag decides when it is set; otherwise VisibleFlag does, and with both null
        // or absent the column is shown.
        c.visible = flagValue(fieldValue(fields, r, "ClientVisibleFlag"), flagValue(fieldValue(fields, r, "VisibleFlag"), true));
        c.readOnly = flagValue(fieldValue(fields, r, "ReadFlag"), false);
        c.tag = fieldValue(fields, r, "SerialNo").toInt();
        c.fixed = flagValue(fieldValue(fields, r, "FixFlag"), false);
        c.key = flagValue(fieldValue(fields, r, "KeyFlag"), false);
        c.displayFormat = FigureFormat(c.fieldName);
        out.append(c);
    }
    return out;
}

void LoadGridColumns(DataGrid &grid, const QString &dataNo)
{
    grid.setColumns(columnsFromModuleFields(OpenModuleFields(dataNo)));
    grid.setProperty(GridModuleProperty, dataNo);
    // Must follow setColumns, so that the price views act on the columns just loaded.
    if (const db::PriceColumns priced = db::shippedPriceColumns(dataNo); !priced.isEmpty())
        ApplyPriceViews(grid, priced.cost, priced.buyPrice);
}

bool SaveGridLayout(const DataGrid &grid, const QString &dataNo, Connection &conn)
{
    QList<db::ShownColumn> shown;
    for (const GridColumn &c : grid.columnsInDisplayOrder())
        shown.append({c.tag, c.width});
    return db::saveColumnOrder(conn, dataNo, shown);
}

bool SaveGridLayout(const DataGrid &grid, const QString &dataNo)
{
    return SaveGridLayout(grid, dataNo, DMFM().PADOConnetion1);
}

} // namespace tavro::core
