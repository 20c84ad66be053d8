/*
 * Answers price, stock, flag and barcode questions with one read-only statement per call on the
 * caller's connection. Searched values are bound as parameters, while table and column names,
 * which cannot be bound, come from literals in the code. A price is either a column of the goods
 * record or, through priceSql, a figure drawn from approved documents. Prices and quantities pass
 * through number, so a NULL result and a stored zero look the same to the caller.
 */
#include "tavro/services/goodsquery.h"

#include "tavro/platform/dataset.h"
#include "tavro/platform/dberror.h"

namespace tavro::services {

namespace {

double number(const QVariant &v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

struct DocumentSource {
    const char *header = nullptr;
    const char *lines = nullptr;
    const char *partner = nullptr;
};

// The approved documents a price mode reads and the aggregate it takes.
QString priceSql(const DocumentSource &src, const char *pick, bool byPartner)
{
    // COALESCE makes a document with a NULL CheckFlag count as not approved. The text ends inside
    // the WHERE clause so that the caller can append further conditions or an ORDER BY. The goods
    // placeholder comes before the partner one, and the parameters must be bound in that order.
    QString sql = QStringLiteral("SELECT %1 FROM %2 a JOIN %3 b ON a.OrderNo=b.OrderNo WHERE b.GoodsNo=? AND COALESCE(a.CheckFlag,0)=1")
                      .arg(QString::fromLatin1(pick), QString::fromLatin1(src.header), QString::fromLatin1(src.lines));
    if (byPartner)
        sql += QStringLiteral(" AND a.%1=?").arg(QString::fromLatin1(src.partner));
    return sql;
}

} // namespace

double GetGoodsPrice(Connection &conn, const QString &partnerNo, const QString &goodsNo, int mode)
{
    static const DocumentSource purchases{"CKJHCheck", "CKJHCheckDetail", "SupplierNo"};
    static const DocumentSource sales{"CKXSCheck", "CKXSCheckDetail", "ClientNo"};
    // Modes 1, 8 and 9 read the goods record and ignore the partner; an empty column name sends
    // the other modes on to the documents.
    const QString column = mode == 1 ? QStringLiteral("CostPrice") : mode == 8 ? QStringLiteral("MaxBPrice")
                                                                  : mode == 9 ? QStringLiteral("MinSPrice")
                                                                              : QString();
    if (!column.isEmpty())
        return number(conn.scalar(QStringLiteral("SELECT %1 FROM JBGoods WHERE GoodsNo=?").arg(column), Params{goodsNo}));
    if (mode < 2 || mode > 7)
        return 0;
    // Modes 2-4 read purchases and 5-7 sales, each in the order latest, highest, lowest. Mode 6
    // gives (6 - 2) % 3 = 1, the highest sale price.
    const DocumentSource &src = mode <= 4 ? purchases : sales;
    const bool byPartner = !partnerNo.isEmpty();
    Params params{goodsNo};
    if (byPartner)
        params << partnerNo;
    QString sql;
    switch ((mode - 2) % 3) {
    case 0:
        // Orders of the same day are settled by the higher order number, then by the first line.
        // Zero prices are not filtered here, so a latest price of 0 is returned as it is.
        sql = priceSql(src, "b.Price", byPartner) + QStringLiteral(" ORDER BY a.OrderDate DESC, a.OrderNo DESC, b.SerialNo LIMIT 1");
        break;
    case 1:
        sql = priceSql(src, "MAX(b.Price)", byPartner) + QStringLiteral(" AND b.Price>0");
        break;
    default:
        // Without the filter a line priced 0 would always be the minimum. When no line is left,
        // the aggregate is NULL and the result 0.
        sql = priceSql(src, "MIN(b.Price)", byPartner) + QStringLiteral(" AND b.Price>0");
        break;
    }
    return number(conn.scalar(sql, params));
}


double GetStockQty(Connection &conn, const QString &storeNo, const QString &goodsNo)
{
    // The neutral condition lets either filter start with AND. An empty store or goods number
    // drops its filter, so two empty ones sum the whole table.
    QString sql = QStringLiteral("SELECT SUM(Quantity) FROM CKCurrStore WHERE 1=1");
    Params params;
    if (!storeNo.isEmpty()) {
        sql += QStringLiteral(" AND StoreNo=?");
        params << storeNo;
    }
    if (!goodsNo.isEmpty()) {
        sql += QStringLiteral(" AND GoodsNo=?");
        params << goodsNo;
    }
    return number(conn.scalar(sql, params));
}


double GetStockQtyColorSize(Connection &conn, const QString &storeNo, const QString &goodsNo, const QString &colorNo, const QString &sizeNo)
{
    // Unlike in GetStockQty, an empty argument is compared as a value and does not widen the sum.
    return number(conn.scalar(QStringLiteral("SELECT SUM(Quantity) FROM CKCurrStoreCS WHERE GoodsNo=? AND StoreNo=? AND ColorNo=? AND SizeNo=?"),
                              Params{goodsNo, storeNo, colorNo, sizeNo}));
}


bool GoodsHasFlag(Connection &conn, const QString &goodsNo, int kind)
{
    static const char *const columns[] = {"StopFlag", "DiscountFlag", "StoreFlag", "CombineFlag", "NewFlag"};
    // Checked before kind - 1 indexes the array: kind 1 is StopFlag, kind 5 NewFlag.
    if (kind < 1 || kind > 5)
        throw DbError(QStringLiteral("商品标志种类%1无效！").arg(kind));
    const QVariant v = conn.scalar(QStringLiteral("SELECT %1 FROM JBGoods WHERE GoodsNo=?").arg(QString::fromLatin1(columns[kind - 1])),
                                   Params{goodsNo});
    return !v.isNull() && v.toInt() == 1;
}


bool FindSkuBarcode(Connection &conn, const QString &barCode, SkuHit &hit)
{
    // When several rows share the barcode, the lowest BarNo wins and rows without one come last.
    // If nothing matches, hit keeps its earlier contents.
    const Dataset ds = conn.query(QStringLiteral("SELECT GoodsNo, ColorNo, SizeNo FROM JBClothBarCode WHERE BarCode=? "
                                                 "ORDER BY CASE WHEN BarNo IS NULL THEN 1 ELSE 0 END, BarNo LIMIT 1"),
                                  Params{barCode});
    if (ds.isEmpty())
        return false;
    hit = {ds.text(QStringLiteral("GoodsNo")), ds.text(QStringLiteral("ColorNo")), ds.text(QStringLiteral("SizeNo"))};
    return true;
}

} // namespace tavro::services
