/*
 * Prices goods for a sale line, finds the goods, promotions and stock figures a till asks for, and
 * holds the values of the sale in progress. GetSalePrice tries the goods' own special first, then
 * the member price, then the ordinary price by unit or store level, and reports its choice through
 * priceKind. Pricing is not read-only: it may count a quantity against a special or switch the
 * special off in JBGoods, so calling it again can change the data. The member price depends on
 * strCardSalesType in CurrentSale(), which has to be set before pricing.
 */
#include "tavro/pos/sale.h"

#include "tavro/pos/posdata.h"
#include "tavro/pos/serverwrite.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/database/till.h"
#include "tavro/services/retail.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/procedures.h"

#include <algorithm>
#include <cmath>

namespace tavro::pos {

// One object for the whole process, made on the first call and handed out by reference, so a
// change by one caller is seen by the others.
SaleValues &CurrentSale()
{
    static SaleValues values;
    return values;
}

void ClearCurrentSale()
{
    // Assigns into the same object, so references taken earlier from CurrentSale() stay valid and
    // see the reset values.
    CurrentSale() = SaleValues();
}

QString priceKindMarker(int kind)
{
    switch (kind) {
    case PriceSpecial: return QStringLiteral("【促销】");
    case PriceMember: return QStringLiteral("【会员价】");
    case PriceBargain: return QStringLiteral("【特价】");
    // GetGiftAmountOfOrder compares Memo with this same text, so the two literals have to stay
    // alike.
    case PriceGift: return QStringLiteral("【礼品】");
    default: return QString();
    }
}

double RoundAmount(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    // Rounds by printing and reading back: 12.3456 with 2 decimals becomes "12.35", then the
    // double nearest to 12.35. The width only pads on the left, which trimmed() removes.
    return QString::asprintf("%18.*f", decimals, value).trimmed().toDouble();
}

double LineAmount(double quantity, double price, double discount)
{
    // The discount is the percentage still paid, so 100 is full price: 3 pieces at 9.99 with 85
    // give 25.4745, kept as 25.47 when AmountPoint is 2.
    return RoundAmount(quantity * price * discount / 100.0, Options().AmountPoint);
}

double GetPriceByStoreLevel(const QString &goodsNo)
{
    Connection &c = workConnection();
    const int level = c.scalar(QStringLiteral("SELECT PriceLevel FROM JBStore WHERE StoreNo=?"), Params{Till().strStoreNo}).toInt();
    const Dataset g = c.query(QStringLiteral("SELECT SRefPrice, SPriceLevel1, SPriceLevel2, SPriceLevel3, SPriceLevel4 FROM JBGoods WHERE GoodsNo=?"),
                              Params{goodsNo});
    if (g.isEmpty())
        return 0;
    double price = g.toDouble(QStringLiteral("SRefPrice"));
    if (level >= 1 && level <= 4) {
        // The range check above keeps the built name within the columns selected: level 3 reads
        // SPriceLevel3. A level price of 0 counts as not set and leaves SRefPrice standing.
        const double p = g.toDouble(QStringLiteral("SPriceLevel%1").arg(level));
        if (p != 0)
            price = p;
    }
    return price;
}

double GetCardDiscountByAmount(double points)
{
    return services::PointsDiscount(workConnection(), points);
}

namespace {

// One goods number may stand on several lines: quantities 2 and 3 add up to 5. Without a matching
// line the sum is 0.
double sumGoodsField(const Dataset &detail, const QString &goodsNo, const QString &field)
{
    double sum = 0;
    for (int r = 0; r < detail.rowCount(); ++r) {
        if (detail.value(r, QStringLiteral("GoodsNo")).toString() == goodsNo)
            sum += detail.value(r, field).toDouble();
    }
    return sum;
}

} // namespace

double GetSalePrice(const QString &goodsNo, const Dataset &dtsMain, const Dataset &dtsDetail, int &priceKind,
                    double quantity, double unitRate)
{
    Connection &c = workConnection();
    // Set before the early return, so unknown goods come back as ordinary with price 0.
    priceKind = PriceOrdinary;
    const Dataset g = c.query(QStringLiteral("SELECT * FROM JBGoods WHERE GoodsNo=?"), Params{goodsNo});
    if (g.isEmpty())
        return 0;
    const QDateTime now = GetServerTime();
    const int salesType = g.toInt(QStringLiteral("SalesType"));
    const bool datesSet = !g.isNull(QStringLiteral("SBeginDate")) && !g.isNull(QStringLiteral("SEndDate"));
    const QDateTime begin = g.toDateTime(QStringLiteral("SBeginDate"));
    const QDateTime end = g.toDateTime(QStringLiteral("SEndDate"));
    const bool inWindow = datesSet && services::PromotionWindowOpen(begin, end, now);
    const double salesQty = g.toDouble(QStringLiteral("SalesQty"));
    // With a limit of 100 and 97 already sold, 3 are left: the special holds with 3 pieces in
    // dtsDetail and fails with 4.
    const double left = salesQty - g.toDouble(QStringLiteral("FinishSaleQty"));
    double price = 0;

    // A quantity special holds while what is left covers the pieces already on the sale.
    auto quantityTest = [&]() {
        const double inSale = sumGoodsField(dtsDetail, goodsNo, QStringLiteral("Quantity"));
        if (left >= inSale) {
            price = g.toDouble(QStringLiteral("SalesPrice"));
            priceKind = PriceSpecial;
        } else {
            tellHint(QStringLiteral("该货品当前销售量超出了促销限量!\r\n 该商品可促销量为:") + QString::number(left));
            // priceKind stays ordinary here, so a member price may still replace this one. If it
            // is not 0, the ordinary fallback at the end leaves it alone.
            price = g.toDouble(QStringLiteral("SRefPrice"));
        }
    };
    // Type 1 is bound to dates, type 2 to a quantity and type 3 to both. Where no case applies,
    // price stays 0 and the kind ordinary, which the later steps build on.
    if (salesType == 1 && datesSet) {
        if (inWindow) {
            price = g.toDouble(QStringLiteral("SalesPrice"));
            priceKind = PriceSpecial;
        }
    } else if (salesType == 2 && salesQty > 0) {
        quantityTest();
    } else if (salesType == 3 && datesSet && salesQty > 0) {
        if (inWindow)
            quantityTest();
    }

    QString write;
    Params params{goodsNo};
    if (priceKind == PriceSpecial && (salesType == 2 || salesType == 3)) {
        write = QStringLiteral("UPDATE JBGoods SET FinishSaleQty=COALESCE(FinishSaleQty,0)+? WHERE GoodsNo=?");
        // The quantity goes in front because its placeholder comes before the one for GoodsNo in
        // the statement.
        params.prepend(quantity);
    } else if (priceKind != PriceSpecial) {
        // A special out of force is switched off by the first line that meets it; one whose
        // window has not opened yet is left for its time.
        const bool notYet = datesSet && now < begin;
        // Missing dates make notYet false, so a special of type 1 or 3 without both dates is
        // switched off too.
        if (salesType == 1 && !notYet && !inWindow)
            write = QStringLiteral("UPDATE JBGoods SET SalesType=0, SBeginDate=NULL, SEndDate=NULL WHERE GoodsNo=?");
        else if (salesType == 2)
            write = QStringLiteral("UPDATE JBGoods SET SalesType=0, SalesQty=0, FinishSaleQty=0 WHERE GoodsNo=?");
        else if (salesType == 3 && !notYet)
            write = QStringLiteral("UPDATE JBGoods SET SalesType=0, SalesQty=0, FinishSaleQty=0, SBeginDate=NULL, SEndDate=NULL WHERE GoodsNo=?");
    }
    // Into the server's set through the one writer, which a restore holding the set refuses;
    // offline into the till's copy.
    if (!write.isEmpty() && &c == &DMFM().conServer) {
        ServerWrite w;
        c.exec(write, params);
        w.commit();
    } else if (!write.isEmpty()) {
        c.exec(write, params);
    }

    // A special in force wins over the member price. The header is tested for rows before its
    // first row is read.
    if (priceKind != PriceSpecial && !dtsMain.isEmpty() && !dtsMain.value(0, QStringLiteral("CardCode")).toString().isEmpty()
        && CurrentSale().strCardSalesType == QStringLiteral("会员价消费")) {
        const double member = g.toDouble(QStringLiteral("MemberPrice"));
        // A missing column counts as 0, which the branches below treat as no member price for that
        // unit.
        const double su = g.hasField(QStringLiteral("SUMemberPrice")) ? g.toDouble(QStringLiteral("SUMemberPrice")) : 0;
        const double bm = g.hasField(QStringLiteral("BMemberPrice")) ? g.toDouble(QStringLiteral("BMemberPrice")) : 0;
        if (unitRate == 1 && member != 0) {
            price = member;
            priceKind = PriceMember;
        } else if (unitRate > 0 && unitRate < 1 && su != 0) {
            price = su / unitRate;
            priceKind = PriceMember;
        } else if (unitRate > 1 && bm != 0) {
            // The stored price is for the whole unit and is divided down to one base piece: 108 at
            // a rate of 12 gives 9. The test on unitRate also keeps the divisor from being zero.
            price = bm / unitRate;
            priceKind = PriceMember;
        }
    }

    // Runs only if neither a special nor a member price was chosen and no price was set. The
    // store's level price applies to rate 1 alone.
    if (priceKind == PriceOrdinary && price == 0) {
        if (unitRate > 0 && unitRate < 1 && g.hasField(QStringLiteral("SUSRefPrice")))
            price = g.toDouble(QStringLiteral("SUSRefPrice")) / unitRate;
        else if (unitRate > 1 && g.hasField(QStringLiteral("BUSRefPrice")))
            price = g.toDouble(QStringLiteral("BUSRefPrice")) / unitRate;
        else if (unitRate == 1)
            price = GetPriceByStoreLevel(goodsNo);
    }
    return price;
}

bool FindActivePromotion(const QString &goodsNo, QString &orderNo, int &kind, Dataset &record)
{
    // Cleared first, so a false return leaves no order number or kind from an earlier call. The
    // record still holds the rows queried.
    orderNo.clear();
    kind = kNoPromotion;
    // The bounds are today's midnight and tomorrow's: on 10 May, a BeginDate before 11 May 00:00
    // and an EndDate from 10 May 00:00 on both pass.
    const QDate today = GetServerTime().date();
    // Whole days: in force from the start of Begindate to the end of EndDate.
    record = workConnection().query(
        QStringLiteral("SELECT a.*, b.CXFlag, b.CXQty, b.GiftQty, b.AddMoney, b.StoreNoList FROM QTCXOrderDetail a "
                       "LEFT JOIN QTCXOrder b ON b.OrderNo=a.OrderNo "
                       "WHERE a.GoodsNo=? AND b.CheckFlag=1 AND b.BeginDate<? AND b.EndDate>=? ORDER BY a.OrderNo, a.SerialNo"),
        Params{goodsNo, QDateTime(today.addDays(1), QTime(0, 0)), QDateTime(today, QTime(0, 0))});
    const QString store = Till().strStoreNo;
    for (int r = 0; r < record.rowCount(); ++r) {
        // The back office writes the stores comma-separated; match a whole item, so 001 is not in 0010.
        const QStringList stores = record.value(r, QStringLiteral("StoreNoList")).toString().split(QLatin1Char(','));
        const bool here = std::any_of(stores.begin(), stores.end(), [&store](const QString &s) { return s.trimmed() == store; });
        // Splitting an empty list yields one empty item, which an empty store number would match;
        // the isEmpty test rules that out.
        if (store.isEmpty() || !here)
            continue;
        // Leaves the record on the matching row for the caller. The first match by OrderNo, then
        // SerialNo, wins.
        record.moveTo(r);
        orderNo = record.value(r, QStringLiteral("OrderNo")).toString();
        kind = record.value(r, QStringLiteral("CXFlag")).toInt();
        return true;
    }
    return false;
}

// ---- goods lookup

Dataset FindGoods(const QString &text, bool onServer)
{
    if (onServer) {
        ProcedureCall call = DMFM().conServer.call(QStringLiteral("P_QTSelectGoods"), Params{text, 0});
        // A call that brings no result set gives an empty dataset, so callers need no separate
        // test for it.
        return call.rows ? *call.rows : Dataset();
    }
    const TillState &t = Till();
    return db::selectTillGoods(DMFM().conClient, text, db::TillGoodsSearch{t.FirstLen, t.LastLen, t.PinyinFlag != 0});
}

Dataset OpenPromotionGoods(const QString &orderNo)
{
    return db::selectPromotionGoods(workConnection(), orderNo);
}

double GetStockQtyColorSize(const QString &goodsNo, const QString &colorNo, const QString &sizeNo)
{
    Connection &s = DMFM().conServer;
    // A server database without this table reports 0 instead of failing on the query. The figure
    // is asked of the server directly, not through workConnection().
    if (!s.tableExists(QStringLiteral("CKCurrStoreCS")))
        return 0;
    return s.scalar(QStringLiteral("SELECT Quantity FROM CKCurrStoreCS WHERE StoreNo=? AND GoodsNo=? AND ColorNo=? AND SizeNo=?"),
                    Params{Till().strStoreNo, goodsNo, colorNo, sizeNo})
        .toDouble();
}

} // namespace tavro::pos
