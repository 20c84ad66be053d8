#include "tavro/core/gridlayout.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/modulestore.h"
#include "tavro/platform/connection.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QSet>

namespace tavro::core {

namespace {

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
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok)
        return d != 0;
    const QString s = v.toString().trimmed().toLower();
    return s == QLatin1String("true") || s == QLatin1String("t") || s == QLatin1String("yes");
}

} // namespace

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
        c.width = width < 1 ? 90 : width;
        c.visible = flagValue(fieldValue(fields, r, "ClientVisibleFlag"), flagValue(fieldValue(fields, r, "VisibleFlag"), true));
        c.readOnly = flagValue(fieldValue(fields, r, "ReadFlag"), false);
        c.tag = fieldValue(fields, r, "SerialNo").toInt();
        c.fixed = flagValue(fieldValue(fields, r, "FixFlag"), false);
        c.key = flagValue(fieldValue(fields, r, "KeyFlag"), false);
        out.append(c);
    }
    return out;
}

bool LoadGridColumns(DataGrid &grid, const QString &dataNo)
{
    Dataset fields;
    if (!OpenModuleFields(dataNo, fields))
        return false;
    grid.setColumns(columnsFromModuleFields(fields));
    return true;
}

bool SaveGridLayout(const DataGrid &grid, const QString &dataNo, Connection &conn)
{
    try {
        Transaction tx(conn);
        Dataset rows = conn.query(QStringLiteral("select * from XTSqlField where DataNo=:DataNo order by SerialNo"), Params{dataNo});
        const int serialField = rows.fieldIndex(QStringLiteral("SerialNo"));
        const int widthField = rows.fieldIndex(QStringLiteral("ClientWidth"));
        if (rows.isEmpty() || serialField < 0)
            return false;

        // The new order: rows shown by the grid's columns in display order, then the rest.
        QHash<int, int> rowOfSerial;
        for (int r = 0; r < rows.rowCount(); ++r) {
            const int serial = rows.value(r, serialField).toInt();
            if (!rowOfSerial.contains(serial))
                rowOfSerial.insert(serial, r);
        }
        struct Place {
            int row;
            const GridColumn *column;
        };
        const QVector<GridColumn> shown = grid.columnsInDisplayOrder();
        QVector<Place> order;
        QSet<int> placed;
        for (const GridColumn &c : shown) {
            const auto it = rowOfSerial.constFind(c.tag);
            if (c.tag <= 0 || it == rowOfSerial.cend() || placed.contains(it.value()))
                continue;
            placed.insert(it.value());
            order.append({it.value(), &c});
        }
        for (int r = 0; r < rows.rowCount(); ++r)
            if (!placed.contains(r))
                order.append({r, nullptr});

        QVector<QVector<QVariant>> values;
        values.reserve(order.size());
        for (int i = 0; i < order.size(); ++i) {
            QVector<QVariant> v(rows.fieldCount());
            for (int f = 0; f < rows.fieldCount(); ++f)
                v[f] = rows.value(order.at(i).row, f);
            v[serialField] = i + 1;
            if (const GridColumn *c = order.at(i).column) {
                // Order and width only: which columns show is the column editor's to say.
                if (widthField >= 0)
                    v[widthField] = c->width;
            }
            values.append(v);
        }

        // Serial numbers are part of the key, so the rows are rewritten rather than renumbered
        // in place (a swap would collide); deletes run before inserts in one batch.
        while (!rows.isEmpty())
            rows.deleteRow();
        for (const QVector<QVariant> &v : values) {
            rows.append();
            for (int f = 0; f < v.size(); ++f)
                rows.setValue(rows.fieldName(f), v.at(f));
            rows.post();
        }
        rows.applyChanges(conn, QStringLiteral("XTSqlField"), {QStringLiteral("DataNo"), QStringLiteral("SerialNo")});
        tx.commit();
        return true;
    } catch (const DbError &e) {
        ShowError(e);
        return false;
    }
}

bool SaveGridLayout(const DataGrid &grid, const QString &dataNo)
{
    return SaveGridLayout(grid, dataNo, DMFM().PADOConnetion1);
}

} // namespace tavro::core
