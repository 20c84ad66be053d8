#include "tavro/database/stockmovements.h"

#include "tavro/database/quantity.h"

#include <QSet>

namespace tavro::db {

namespace {

// The day close's deliveries of sales whose stock the till took at once move nothing again.
const QString kTillTakenMemo = QStringLiteral("由(零售)单《日结》的方式生成(前台已出库)");

// The lines that form a cost at their own price: (table, price column, quantity column).
const char *const kCostForming[][3] = {{"CKJHCheckDetail", "Price", "Quantity"},  {"CKInitStoreDetail", "CKPrice", "Quantity"},
                                       {"SCInStoreOrderDetail", "CKPrice", "Quantity"}, {"CKCombine", "CKPrice", "Quantity"},
                                       {"CKAdjustPcDetail", "CkNPrice", "0"}};

} // namespace

const QList<StockMovement> &stockMovements()
{
    static const QList<StockMovement> list = [] {
        const QString approved = QStringLiteral("h.CheckFlag=1");
        auto plain = [&](const char *table, const char *sign) {
            const QString t = QLatin1String(table);
            return StockMovement{t, t + QStringLiteral("Detail"), t + QStringLiteral("DetailCS"), QStringLiteral("StoreNo"), QLatin1String(sign), approved};
        };
        QList<StockMovement> out;
        out << plain("CKInitStore", "1") << plain("CKCheck", "1") << plain("CKWholeCheck", "1") << plain("CKLose", "-1")
            << plain("SCInStoreOrder", "1") << plain("SCTakeMaterial", "-1") << plain("SCReturnMaterial", "1") << plain("CKCombine", "-1")
            << plain("CKDepart", "1");
        // A warehouse document of neither type (1 receipt or delivery, 2 return) moves nothing.
        StockMovement receipts = plain("CKJHCheck", "CASE h.InOutTypeNo WHEN 1 THEN 1 WHEN 2 THEN -1 ELSE 0 END");
        StockMovement deliveries = plain("CKXSCheck", "CASE h.InOutTypeNo WHEN 1 THEN -1 WHEN 2 THEN 1 ELSE 0 END");
        deliveries.where += QStringLiteral(" AND COALESCE(h.Memo,'')<>'%1'").arg(kTillTakenMemo);
        StockMovement other = plain("CKOtherInOut", "CASE WHEN h.InOutFlag=1 THEN -1 ELSE 1 END");
        StockMovement moveOut = plain("CKMove", "-1"), moveIn = plain("CKMove", "1");
        moveOut.store = QStringLiteral("OutStoreNo");
        moveIn.store = QStringLiteral("InStoreNo");
        // A downloaded web-shop delivery left the shop's store when it came down; its red reversal
        // (the copy names no download) brings the goods back.
        StockMovement shop = plain("B2CCKXSCheck", "-1");
        shop.where = QStringLiteral("h.B2CDeliveryid IS NOT NULL AND COALESCE(h.HasRed,0)=0");
        out << receipts << deliveries << other << moveOut << moveIn << shop;
        return out;
    }();
    return list;
}

QString costReachLinesSql()
{
    QStringList parts;
    QSet<QString> seen;
    for (const auto &line : kCostForming) {
        parts << QStringLiteral("SELECT GoodsNo, %2 AS P, %3 AS Q FROM %1").arg(QLatin1String(line[0]), QLatin1String(line[1]), QLatin1String(line[2]));
        seen.insert(QString::fromLatin1(line[0]).toLower());
    }
    // Every other kind that brings stock in (其他收发货单's receipts, transfers in, counts, returns
    // of material, parts of a taken-apart kit, sales returns), by the lines that moved it in.
    for (const StockMovement &m : stockMovements()) {
        if (m.sign == QLatin1String("-1") || seen.contains(m.lines.toLower()))
            continue;
        seen.insert(m.lines.toLower());
        parts << QStringLiteral("SELECT d.GoodsNo, 0, d.Quantity FROM %1 d JOIN %2 h ON h.OrderNo=d.OrderNo WHERE (%3)>0").arg(m.lines, m.header, m.sign);
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

QStringList costReachTables()
{
    QStringList tables;
    for (const auto &line : kCostForming)
        tables << QString::fromLatin1(line[0]);
    for (const StockMovement &m : stockMovements())
        if (m.sign != QLatin1String("-1"))
            tables << m.header << m.lines;
    tables.removeDuplicates();
    return tables;
}

QString costReachPricesSql()
{
    return QStringLiteral("SELECT GoodsNo, MAX(ABS(COALESCE(P,0))) AS P, SUM(ABS(COALESCE(Q,0))) AS Q FROM (%1) l WHERE GoodsNo IS NOT NULL "
                          "GROUP BY GoodsNo")
        .arg(costReachLinesSql());
}

QString costReachSql(const QString &p)
{
    return QStringLiteral("(CASE WHEN %1.P>1 THEN %1.P ELSE 1 END)*(CASE WHEN %1.Q>1 THEN %1.Q ELSE 1 END)*%2").arg(p).arg(kQuantityScale, 0, 'f', 0);
}

} // namespace tavro::db
