/*
 * Builds the barcode of a goods' colour and size cell, and tells whether goods, or one colour or
 * size of them, are still named elsewhere in the account set. The barcode rule sits in one
 * function that two SQL functions share: one passes the parts in directly, the other first looks
 * them up by key. The colour and size check works from the live schema: it lists tables and their
 * columns, picks those whose columns fit, and stops at the first matching row. The registration
 * function at the end makes the barcode rule and this check available by name to SQL and procedure
 * callers.
 */
#include "tavro/database/goodsdb.h"

#include "tavro/database/accountdb.h"
#include "tavro/database/inuse.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/sqltext.h"

namespace tavro::db {

namespace {

bool hasColumn(const QStringList &columns, const char *name)
{
    return columns.contains(QLatin1String(name), Qt::CaseInsensitive);
}

// Tables of the account set that may name a goods' colours and sizes in business rows (stock,
// documents, with tables added later), with their columns: every table but the goods' own record
// rows, which go or change with the goods.
QList<QPair<QString, QStringList>> businessTables(Connection &conn)
{
    // A table that only describes goods has to be listed here, or its rows will count as use of a
    // colour or size.
    static const QStringList own{QStringLiteral("JBGoods"),       QStringLiteral("JBClothBarCode"), QStringLiteral("JBGoodsBarCode"),
                                 QStringLiteral("JBGoodsCombine"), QStringLiteral("JBGoodsPhoto"),   QStringLiteral("JBWarnQty"),
                                 QStringLiteral("JBCGroup"),       QStringLiteral("JBSGroup"),       QStringLiteral("JBCGroupDetail"),
                                 QStringLiteral("JBSGroupDetail"), QStringLiteral("JBColor"),        QStringLiteral("JBSize")};
    QList<QPair<QString, QStringList>> out;
    for (const QString &table : conn.tableNames()) {
        // Table names are later pasted into SQL text, where they can't be bound as parameters, so
        // only plain identifiers pass.
        if (!sql::isIdentifier(table) || own.contains(table, Qt::CaseInsensitive))
            continue;
        const QStringList columns = conn.columnNames(table);
        if (!columns.isEmpty())
            out.append({table, columns});
    }
    return out;
}

// The SQL must end where a LIMIT clause can follow, so it can't carry its own LIMIT or a closing
// semicolon.
bool exists(Connection &conn, const QString &sql, const Params &params)
{
    return !conn.query(sql + QStringLiteral(" LIMIT 1"), params).isEmpty();
}

// NULL becomes an empty string, which the barcode rule treats as a missing part.
QString text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

int number(const QVariant &v)
{
    return v.isNull() ? 0 : v.toInt();
}

// Expects the six columns in the order F_CreateBarCode selects them. With no row, as for an
// unknown goods number, the result is an invalid QVariant rather than an empty string.
QVariant composeFromRow(const QVariantList &args, const QVariantList &row)
{
    Q_UNUSED(args);
    if (row.isEmpty())
        return {};
    return ComposeSkuBarcode(text(row.value(0)), text(row.value(1)), text(row.value(2)), text(row.value(3)), number(row.value(4)),
                             number(row.value(5)));
}

void checkGoodsInUsing(Connection &conn, ProcedureCall &call)
{
    call.returnValue = ColorSizeInUse(conn, call.argText(0), call.argText(1), call.argText(2)) ? 1 : 0;
}

} // namespace

// With base "A1", colour "02" and size "XL", csOptions 3 gives "A102XL" for barcodeType 0 or 1 and
// "A1XL02" for other types; 2 gives "A1XL", 1 gives "A102", and other values give "A1". The goods
// code stands in for an empty barcode, and if both are empty the result is empty whatever the
// colour and size.
QString ComposeSkuBarcode(const QString &barCode, const QString &goodsCode, const QString &colorCode, const QString &sizeCode,
                          int csOptions, int barcodeType)
{
    const QString base = barCode.isEmpty() ? goodsCode : barCode;
    if (base.isEmpty())
        return {};
    switch (csOptions) {
    case 3:
        // 0 or Null is the default order, colour first.
        return barcodeType == 0 || barcodeType == 1 ? base + colorCode + sizeCode : base + sizeCode + colorCode;
    case 2:
        return base + sizeCode;
    case 1:
        return base + colorCode;
    default:
        return base;
    }
}

bool GoodsInUse(Connection &conn, const QString &goodsNo)
{
    return KeyInUse(conn, QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), goodsNo);
}

bool ColorSizeInUse(Connection &conn, const QString &goodsNo, const QString &colorNo, const QString &sizeNo)
{
    // An empty colour or size means "don't filter on it", so with both empty nothing would narrow
    // the search to a cell.
    if (goodsNo.isEmpty() || (colorNo.isEmpty() && sizeNo.isEmpty()))
        return false;
    QString cell;
    // Values bind by position: goods first, then colour, then size, matching the order of the
    // placeholders in both queries below.
    Params values{goodsNo};
    if (!colorNo.isEmpty()) {
        cell += QStringLiteral(" AND c.ColorNo=?");
        values << colorNo;
    }
    if (!sizeNo.isEmpty()) {
        cell += QStringLiteral(" AND c.SizeNo=?");
        values << sizeNo;
    }
    const auto tables = businessTables(conn);
    for (const auto &[table, columns] : tables) {
        // Both columns are required even when just one of them is being checked.
        if (!hasColumn(columns, "ColorNo") || !hasColumn(columns, "SizeNo"))
            continue;
        if (hasColumn(columns, "GoodsNo")) {
            if (exists(conn, QStringLiteral("SELECT 1 FROM %1 c WHERE c.GoodsNo=?").arg(table) + cell, values))
                return true;
            // A table with its own GoodsNo is settled by that one query, so the join through a
            // line table isn't tried.
            continue;
        }
        // A document's cell rows name the goods through their line.
        if (!table.endsWith(QLatin1String("CS"), Qt::CaseInsensitive) || !hasColumn(columns, "SerialNo"))
            continue;
        // Dropping the "CS" suffix gives the line table's name: "OrdersCS" is looked up as
        // "Orders", ignoring case.
        const QString lines = table.chopped(2);
        for (const auto &[other, lineColumns] : tables) {
            if (other.compare(lines, Qt::CaseInsensitive) != 0 || !hasColumn(lineColumns, "GoodsNo") || !hasColumn(lineColumns, "SerialNo"))
                continue;
            QString join = QStringLiteral("c.SerialNo=d.SerialNo");
            // Where both tables have OrderNo it must match too, so that equal serial numbers in
            // different orders don't pair up.
            if (hasColumn(columns, "OrderNo") && hasColumn(lineColumns, "OrderNo"))
                join += QStringLiteral(" AND c.OrderNo=d.OrderNo");
            // The cell table keeps the alias c here as in the direct query, so the same colour and
            // size conditions fit both.
            if (exists(conn, QStringLiteral("SELECT 1 FROM %1 c JOIN %2 d ON %3 WHERE d.GoodsNo=?").arg(table, other, join) + cell, values))
                return true;
        }
    }
    return false;
}

void registerGoodsRoutines()
{
    procedures::add(QStringLiteral("P_CheckGoodsInUsing"), checkGoodsInUsing);
    // Has no lookup query; the six arguments are the barcode parts themselves, and the row
    // parameter is ignored.
    sqlfunctions::add({QStringLiteral("F_ComposeSkuBarcode"), 6, {}, [](const QVariantList &a, const QVariantList &) -> QVariant {
                           return ComposeSkuBarcode(text(a.value(0)), text(a.value(1)), text(a.value(2)), text(a.value(3)),
                                                    number(a.value(4)), number(a.value(5)));
                       }});
    // Arguments are goods, colour and size numbers. An unknown colour or size makes its subquery
    // NULL, so that part is left out of the barcode while the rest is still built.
    sqlfunctions::add({QStringLiteral("F_CreateBarCode"), 3,
                       QStringLiteral("SELECT g.BarCode, g.GoodsCode, (SELECT ColorCode FROM JBColor WHERE ColorNo=?2), "
                                      "(SELECT SizeCode FROM JBSize WHERE SizeNo=?3), g.CSOptions, g.BarcodeType "
                                      "FROM JBGoods g WHERE g.GoodsNo=?1"),
                       composeFromRow});
}

} // namespace tavro::db
