/*
 * Turns a numeric price policy into a price for one goods and one supplier or client. PolicyPrice
 * is the hub: it chooses between the reference price, the partner's last price, the partner's
 * level price and the marked-up cost price, reading goods columns from the Dataset and the rest by
 * query. Purchase and sale run through the same code, with one constant record per side supplying
 * the table and column names for the SQL. A price of 0 stands for "no price", and the fallbacks
 * test for it.
 */
#include "tavro/services/pricepolicy.h"

namespace tavro::services {

namespace {

// The tables and columns of one side of the policy.
struct SideFacts {
    const char *refPrice = nullptr;      // BRefPrice / SRefPrice of the goods
    const char *lastHeader = nullptr;    // warehouse documents the last price comes from
    const char *lastLines = nullptr;
    const char *partnerKey = nullptr;    // SupplierNo / ClientNo
    const char *partnerTable = nullptr;  // JBSupplier / JBClient, whose PriceLevel picks the goods column
    const char *levelPrefix = nullptr;   // "BPriceLevel" / "SPriceLevel" + level
    const char *markup = nullptr;        // CPriceX / CPriceY of the account set, on the cost price
    const char *smallUnitRef = nullptr;  // reference price of one small / big unit
    const char *bigUnitRef = nullptr;
    bool lastOrRef;            // policy 1: the last price, else the reference price when it is 0
};

const SideFacts kPurchase{"BRefPrice", "CKJHCheck", "CKJHCheckDetail", "SupplierNo", "JBSupplier", "BPriceLevel", "CPriceX",
                          "SUBRefPRice", "BUBRefPRice", false};
const SideFacts kSale{"SRefPrice", "CKXSCheck", "CKXSCheckDetail", "ClientNo", "JBClient", "SPriceLevel", "CPriceY",
                      "SUSRefPrice", "BUSRefPrice", true};

const SideFacts *factsOf(TradeSide side)
{
    switch (side) {
    case TradeSide::Purchase:
        return &kPurchase;
    case TradeSide::Sale:
        return &kSale;
    case TradeSide::None:
        break;
    }
    return nullptr;
}

// An absent column and an empty Dataset both read as 0, so callers can't tell them from a stored
// price of 0.
double goodsNumber(const Dataset &goods, const QString &field)
{
    return goods.hasField(field) && !goods.isEmpty() ? goods.toDouble(field) : 0.0;
}

QString goodsNoOf(const Dataset &goods)
{
    return goods.hasField(QStringLiteral("GoodsNo")) && !goods.isEmpty() ? goods.text(QStringLiteral("GoodsNo")) : QString();
}

} // namespace

double LastPartnerPrice(Connection &conn, TradeSide side, const QString &partnerNo, const QString &goodsNo)
{
    const SideFacts *s = factsOf(side);
    if (!s)
        return 0;
    // The subquery finds the latest date on which this partner had this goods, which is why both
    // keys are bound twice. If several documents share that date, the highest OrderNo wins.
    const QString sql = QStringLiteral("Select a.Price From %1 a Left Join %2 b On a.OrderNo=b.OrderNo "
                                       "Where b.%3=? And a.GoodsNo=? And b.OrderDate=(Select Max(c.OrderDate) From %2 c "
                                       "Left Join %1 d On c.OrderNo=d.OrderNo Where c.%3=? And d.GoodsNo=?) "
                                       "Order By a.OrderNo Desc LIMIT 1")
                            .arg(QLatin1String(s->lastLines), QLatin1String(s->lastHeader), QLatin1String(s->partnerKey));
    return conn.scalar(sql, Params{partnerNo, goodsNo, partnerNo, goodsNo}).toDouble();
}

double PartnerLevelPrice(Connection &conn, TradeSide side, const Dataset &goods, const QString &partnerNo)
{
    const SideFacts *s = factsOf(side);
    if (!s)
        return 0;
    const QString sql = QStringLiteral("Select COALESCE(PriceLevel,0) As PriceLevel From %1 Where %2=?")
                            .arg(QLatin1String(s->partnerTable), QLatin1String(s->partnerKey));
    // An unknown partner yields a null value, which toInt turns into 0, the same as a partner
    // without a level.
    const int level = conn.scalar(sql, Params{partnerNo}).toInt();
    if (level == 0)
        return 0;
    // The level becomes the column's suffix: level 3 on the sale side reads SPriceLevel3. A level
    // without such a column gives 0.
    return goodsNumber(goods, QLatin1String(s->levelPrefix) + QString::number(level));
}

double CostMarkup(Connection &conn, TradeSide side, int accountNo)
{
    const SideFacts *s = factsOf(side);
    if (!s)
        return 1;
    // COALESCE covers an account whose factor is null; the isNull test below covers an account
    // number with no row. Either way the cost price is multiplied by 1.
    const QVariant factor = conn.scalar(QStringLiteral("Select COALESCE(%1,1) From msdb.AccountInfo Where AccountNo=?").arg(QLatin1String(s->markup)),
                                        Params{accountNo});
    return factor.isNull() ? 1.0 : factor.toDouble();
}

double PolicyPrice(Connection &conn, TradeSide side, const PriceOptions &options, const Dataset &goods, const QString &partnerNo)
{
    const SideFacts *s = factsOf(side);
    if (!s)
        return 0;
    int policy = side == TradeSide::Purchase ? options.buyPriceType : options.salePriceType;
    // Sale policy 4 keeps the reference price; the client's level then gives the discount.
    if (side == TradeSide::Sale && policy == 4)
        policy = 0;
    const QString goodsNo = goodsNoOf(goods);
    const double ref = goodsNumber(goods, QLatin1String(s->refPrice));
    switch (policy) {
    case 0:
        return ref;
    case 1: {
        const double last = LastPartnerPrice(conn, side, partnerNo, goodsNo);
        // Only a sale falls back to the reference price here; a purchase without an earlier price
        // stays at 0.
        return s->lastOrRef && last == 0 ? ref : last;
    }
    // Tries the level price, then the reference price, and queries the last price only when both
    // are 0.
    case 2: {
        const double level = PartnerLevelPrice(conn, side, goods, partnerNo);
        if (level != 0)
            return level;
        return ref != 0 ? ref : LastPartnerPrice(conn, side, partnerNo, goodsNo);
    }
    // Takes every policy number not handled above, not just 3.
    default:
        return goodsNumber(goods, QStringLiteral("CostPrice")) * CostMarkup(conn, side, options.accountNo);
    }
}

double ClientLevelDiscount(Connection &conn, const PriceOptions &options, const Dataset &goods, const QString &clientNo)
{
    // Under policy 4 PolicyPrice returns the reference price, and the client's level column is
    // read here as a discount instead of a price.
    if (options.salePriceType != 4)
        return 0;
    return PartnerLevelPrice(conn, TradeSide::Sale, goods, clientNo);
}

std::optional<double> UnitReferencePrice(TradeSide side, const Dataset &goods, const QString &unit)
{
    const SideFacts *s = factsOf(side);
    if (!s || unit.isEmpty() || goods.isEmpty())
        return std::nullopt;
    auto unitName = [&](const char *f) { return goods.hasField(QLatin1String(f)) ? goods.text(QLatin1String(f)) : QString(); };
    const char *column = nullptr;
    // The base unit is tested first, so a small or big unit of the same name also gives no
    // separate price.
    if (unit == unitName("BaseUnit"))
        return std::nullopt;
    if (unit == unitName("SmallUnit"))
        column = s->smallUnitRef;
    else if (unit == unitName("BigUnit"))
        column = s->bigUnitRef;
    const double price = column ? goodsNumber(goods, QLatin1String(column)) : 0.0;
    // An unknown unit leaves column null and ends here too, so a returned value is never 0.
    if (price == 0)
        return std::nullopt;
    return price;
}

} // namespace tavro::services
