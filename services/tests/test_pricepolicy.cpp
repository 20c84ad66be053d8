// The price policy of documents and the filling of goods lines, on both engines.

#include "servicestest.h"
#include "tavro/platform/numbertext.h"

#include "tavro/services/goodsline.h"
#include "tavro/services/pricepolicy.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::services;

namespace {

// Fixture whose goods, partners and past documents are chosen so that each fallback of a policy
// ends in a different number. The numbers the tests expect (4, 7, 12.5, 18, 85, 96) can be traced
// back to the rows written in SetUp, so changing a value there means reworking the case tables
// below.
class PricePolicyTest : public servicestest::ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // A skip raised in the base SetUp leaves only that function, so this one has to return by
        // itself before it uses conn.
        if (IsSkipped())
            return;
        // G1: reference prices 20 / 100, cost 15, purchase level 3 at 4, sale level 2 at 85.
        // G4: no reference prices, levels 0. Units of G1: 盒 of 10, 箱 of 1/2 (BigUnitQty 2).
        conn->exec(QStringLiteral(
            "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, CSOptions, BaseUnit, SmallUnit, SmallUnitQty, BigUnit, BigUnitQty, "
            "BRefPrice, SRefPrice, CostPrice, BPriceLevel3, SPriceLevel2, SUBRefPRice, SUSRefPrice, BUBRefPRice, BUSRefPrice, StopFlag) VALUES "
            "('G1', 'SP001', '衬衫', '690001', 1, '件', '盒', 10, '箱', 2, 20, 100, 15, 4, 85, 180, 900, 45, 210, 0), "
            "('G4', 'SP004', '围巾', NULL, 0, '条', NULL, 0, NULL, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0)"));
        // PriceLevel picks the level column of the goods: S1 with 3 reads BPriceLevel3, which is 4
        // for G1. S2 has level 0 and so stands for a partner without a level price.
        conn->exec(QStringLiteral("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, PriceLevel) VALUES "
                                  "('S1', 'GYS01', '一厂', 3), ('S2', 'GYS02', '二厂', 0)"));
        // K1 with level 2 reads SPriceLevel2, 85 for G1. K2 has no level.
        conn->exec(QStringLiteral("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, PriceLevel) VALUES "
                                  "('K1', 'KH01', '甲店', 2), ('K2', 'KH02', '乙店', 0)"));
        // Receipts from S1: G1 at 11, then 12.5 (two of the latest day: the higher number wins);
        // G4 at 12.5. Deliveries to K2: G1 at 96, G4 at 7.
        conn->exec(QStringLiteral("INSERT INTO CKJHCheck (OrderNo, OrderDate, SupplierNo) VALUES "
                                  "('JR0001', '2026-01-01', 'S1'), ('JR0002', '2026-02-01', 'S1'), ('JR0003', '2026-02-01', 'S1')"));
        // JR0002 and JR0003 share a date, so ordering by date alone could give 12 or 12.5 for G1.
        // The 11 of JR0001 must lose to both.
        conn->exec(QStringLiteral("INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Price) VALUES "
                                  "('JR0001', 1, 'G1', 11), ('JR0002', 1, 'G1', 12), ('JR0003', 1, 'G1', 12.5), ('JR0003', 2, 'G4', 12.5)"));
        // K1 gets no delivery at all, which leaves it to show the fallback of the last sale price.
        conn->exec(QStringLiteral("INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo) VALUES ('XC0001', '2026-03-01', 'K2')"));
        conn->exec(QStringLiteral("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Price) VALUES ('XC0001', 1, 'G1', 96), "
                                  "('XC0001', 2, 'G4', 7)"));
        db::ensureRegistry(*conn);
        // AccountInfo is addressed in msdb, by a number taken from the process id so that test
        // processes running side by side rarely meet: process 123456 uses 723456. The delete that
        // follows clears a row that an earlier run with the same number did not remove.
        accountNo = 700000 + int(QCoreApplication::applicationPid() % 100000);
        conn->exec(QStringLiteral("DELETE FROM msdb.AccountInfo WHERE AccountNo=?"), Params{accountNo});
        // CPriceX is the mark-up of purchases and CPriceY that of sales. With cost 15 the purchase
        // side gives 15 * 1.2 = 18, and the empty CPriceY leaves the sale side at 15.
        conn->exec(QStringLiteral("INSERT INTO msdb.AccountInfo (AccountNo, AccountName, DBName, CPriceX, CPriceY) VALUES (?,?,?,1.2,NULL)"),
                   Params{accountNo, QStringLiteral("价格%1").arg(accountNo), QStringLiteral("price%1").arg(accountNo)});
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when there may be no connection and accountNo
        // is still 0. The row has to go before the base class takes its turn, while conn can still
        // be used.
        if (conn && accountNo)
            conn->exec(QStringLiteral("DELETE FROM msdb.AccountInfo WHERE AccountNo=?"), Params{accountNo});
        ServicesTest::TearDown();
    }
    // Returns the goods row with the cursor set on it, since the pricing and filling functions are
    // handed the dataset without a row number.
    Dataset goods(const char *goodsNo)
    {
        Dataset g = conn->query(QStringLiteral("SELECT * FROM JBGoods WHERE GoodsNo=?"), Params{QLatin1String(goodsNo)});
        g.first();
        return g;
    }
    // An empty line row with the columns of an order's lines.
    static Dataset orderLine(bool withUnits)
    {
        Dataset l;
        QStringList fields{QStringLiteral("SerialNo"), QStringLiteral("GoodsNo"), QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"),
                           QStringLiteral("CSOptions"), QStringLiteral("BarCode"), QStringLiteral("BaseUnit"), QStringLiteral("CKPrice"),
                           QStringLiteral("Quantity"), QStringLiteral("OrigPrice"), QStringLiteral("Price"), QStringLiteral("LastPrice"),
                           QStringLiteral("Discount"), QStringLiteral("UnitQuantity"), QStringLiteral("UnitPrice")};
        // The unit columns are optional, so that a test can also pass a line of an order that has
        // none.
        if (withUnits)
            fields << QStringLiteral("SmallUnit") << QStringLiteral("SmallUnitQty") << QStringLiteral("BigUnit") << QStringLiteral("BigUnitQty")
                   << QStringLiteral("Unit") << QStringLiteral("UnitRate") << QStringLiteral("MixUnit");
        for (const QString &f : fields)
            l.addField(f);
        // The new row stays the current one, and the filling writes straight into it.
        l.append();
        l.setValue(QStringLiteral("SerialNo"), 1);
        return l;
    }
    // Stays 0 until SetUp is about to write the account row, which tells TearDown whether there is
    // something to delete.
    int accountNo = 0;
};

// Every policy of both sides as one table: fallbacks to the reference and the last price, the
// tie among the latest documents, the mark-up of the account set (CPriceY empty reads as 1).
TEST_P(PricePolicyTest, PolicyPricesOfBothSides)
{
    // The partner is a supplier number on the purchase side and a client number on the sale side.
    struct Case {
        TradeSide side;
        int policy;
        const char *partner;
        const char *goods;
        double price;
    };
    const TradeSide P = TradeSide::Purchase, S = TradeSide::Sale;
    // Policy 0 is the reference price, 1 the last price, 2 the partner's level, 3 the marked-up
    // cost. The last price falls back on the sale side only: K1 without a delivery gets 100, S2
    // without a receipt gets 0. A missing level falls to the reference price (S2: 20) and, where
    // that is 0 too, to the last price (G4: 12.5 from S1, 7 for K2). The lone quote as partner
    // must reach the query as a value and find nothing.
    const Case cases[] = {
        {P, 0, "S1", "G1", 20},   {P, 1, "S1", "G1", 12.5}, {P, 1, "S2", "G1", 0},  {P, 2, "S1", "G1", 4},
        {P, 2, "S2", "G1", 20},   {P, 2, "S1", "G4", 12.5}, {P, 3, "S1", "G1", 18}, {P, 1, "'", "G1", 0},
        {S, 0, "K1", "G1", 100},  {S, 4, "K1", "G1", 100},  {S, 1, "K2", "G1", 96}, {S, 1, "K1", "G1", 100},
        {S, 2, "K1", "G1", 85},   {S, 2, "K2", "G1", 100},  {S, 2, "K2", "G4", 7},  {S, 3, "K1", "G1", 15},
        {TradeSide::None, 0, "S1", "G1", 0},
    };
    for (const Case &c : cases) {
        // Fresh options for each case, so that a policy set for one side cannot leak into the next
        // case.
        PriceOptions o;
        o.accountNo = accountNo;
        (c.side == P ? o.buyPriceType : o.salePriceType) = c.policy;
        // The partner number is a parameter of its own, because the same goods row is priced for
        // several partners.
        EXPECT_DOUBLE_EQ(PolicyPrice(*conn, c.side, o, goods(c.goods), QLatin1String(c.partner)), c.price)
            << int(c.side) << "/" << c.policy << "/" << c.partner << "/" << c.goods;
    }
    // A factor of 1 leaves the cost as it is, where 0 would wipe out the price.
    EXPECT_DOUBLE_EQ(CostMarkup(*conn, P, accountNo + 1), 1);  // no such account set
}

// Fills a new line with G1 for each kind of document and compares the copied columns and the
// prices. The columns copied from the goods must come out the same in all four cases, and only the
// three price columns depend on the context.
TEST_P(PricePolicyTest, FillingALineCopiesTheGoodsAndPricesIt)
{
    // origPrice is the list price before discount, price the one per base unit, unitPrice the one
    // per unit chosen on the line.
    struct Case {
        const char *what;
        TradeSide side;
        bool referenceSalePrice;
        double origPrice, price, unitPrice;
    };
    // A transfer has no trade side, hence no list price (0), yet referenceSalePrice still puts the
    // goods' 100 into Price and UnitPrice. Without that flag the line stays at 0.
    const Case cases[] = {
        {"purchase", TradeSide::Purchase, false, 20, 20, 20},
        {"sale", TradeSide::Sale, false, 100, 100, 100},
        {"transfer", TradeSide::None, true, 0, 100, 100},
        {"no price", TradeSide::None, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        Dataset line = orderLine(true);
        GoodsLineContext ctx;
        ctx.side = c.side;
        ctx.referenceSalePrice = c.referenceSalePrice;
        // The policies are left at the defaults of the context, which give the reference prices 20
        // and 100 here, not the level prices 4 and 85 of S1 and K1.
        ctx.partnerNo = c.side == TradeSide::Sale ? QStringLiteral("K1") : QStringLiteral("S1");
        int fired = 0;
        // Counts how often writing Price sets off the field's handler. A form may hang its own
        // calculation there, and running it on a half-filled line would work with columns that are
        // not set yet.
        line.setFieldHandler(QStringLiteral("Price"), [&](Dataset &, const QString &) { ++fired; });
        // The return value is the discount taken from a client's level, and 0 means there is none.
        // It is separate from the Discount column, which is 100 for full price.
        EXPECT_EQ(FillGoodsLine(*conn, line, goods("G1"), QString(), ctx), 0) << c.what;
        EXPECT_EQ(fired, 0) << c.what << ": the arithmetic runs after the filling, not inside it";
        EXPECT_EQ(line.text(QStringLiteral("GoodsCode")), QStringLiteral("SP001")) << c.what;
        EXPECT_EQ(line.text(QStringLiteral("BarCode")), QStringLiteral("690001")) << c.what;
        // CKPrice takes the goods' CostPrice without the mark-up of the account set: 15, not 18.
        EXPECT_DOUBLE_EQ(line.toDouble(QStringLiteral("CKPrice")), 15) << c.what;
        EXPECT_EQ(line.text(QStringLiteral("Unit")), QStringLiteral("件")) << c.what;
        // A filled line starts with quantity 1 in the base unit, so the rate is 1 and the text
        // reads as one piece.
        EXPECT_EQ(line.text(QStringLiteral("MixUnit")), QStringLiteral("1件")) << c.what;
        EXPECT_DOUBLE_EQ(line.toDouble(QStringLiteral("UnitRate")), 1) << c.what;
        EXPECT_DOUBLE_EQ(line.toDouble(QStringLiteral("Discount")), 100) << c.what;
        EXPECT_DOUBLE_EQ(line.toDouble(QStringLiteral("OrigPrice")), c.origPrice) << c.what;
        EXPECT_DOUBLE_EQ(line.toDouble(QStringLiteral("Price")), c.price) << c.what;
        EXPECT_DOUBLE_EQ(line.toDouble(QStringLiteral("UnitPrice")), c.unitPrice) << c.what;
    }
    // A scanned barcode is the line's; a line without unit columns keeps what it has.
    Dataset line = orderLine(false);
    // G4 has no barcode in the database, so the text checked next can only come from the argument.
    // The empty argument in the loop above let the goods' own barcode through.
    FillGoodsLine(*conn, line, goods("G4"), QStringLiteral("SKU-9"), GoodsLineContext{});
    EXPECT_EQ(line.text(QStringLiteral("BarCode")), QStringLiteral("SKU-9"));
    // UnitQuantity belongs to both shapes of the line and is filled even where Unit is missing.
    EXPECT_DOUBLE_EQ(line.toDouble(QStringLiteral("UnitQuantity")), 1);
    // Filling must not add columns to a line that came without them.
    EXPECT_FALSE(line.hasField(QStringLiteral("Unit")));
}

// Sale policy 4: the reference price stays the list price and the client's level is the
// discount, only for kinds that take it and only for a client with a level.
TEST_P(PricePolicyTest, ClientLevelBecomesTheDiscountUnderPolicyFour)
{
    // kindTakesIt stands for the kind of document, and discount is what FillGoodsLine has to
    // return.
    struct Case {
        int policy;
        bool kindTakesIt;
        const char *client;
        double discount;
    };
    // Each row after the first takes away one condition: the client's level (K2 has 0), the
    // consent of the kind, and the policy itself. Under policy 2 the same 85 is already the price,
    // so handing it back as a discount as well would count it twice.
    const Case cases[] = {{4, true, "K1", 85}, {4, true, "K2", 0}, {4, false, "K1", 0}, {2, true, "K1", 0}};
    for (const Case &c : cases) {
        Dataset line = orderLine(false);
        GoodsLineContext ctx;
        ctx.side = TradeSide::Sale;
        ctx.prices.salePriceType = c.policy;
        ctx.clientLevelDiscount = c.kindTakesIt;
        ctx.partnerNo = QLatin1String(c.client);
        EXPECT_DOUBLE_EQ(FillGoodsLine(*conn, line, goods("G1"), QString(), ctx), c.discount) << c.policy << c.client;
        // The list price of 100 is checked under policy 4 alone, since under policy 2 the level
        // price takes its place.
        if (c.policy == 4)
            EXPECT_DOUBLE_EQ(line.toDouble(QStringLiteral("OrigPrice")), 100) << c.client;
    }
}

// Walks from the rates of the units to their reference prices and then to the columns of a line,
// which depend on both.
TEST_P(PricePolicyTest, UnitsConvertQuantitiesAndPickTheirReferencePrices)
{
    const Dataset g1 = goods("G1");
    const GoodsUnits units = GoodsUnits::of(g1);
    EXPECT_EQ(units.rateOf(QStringLiteral("件")), 1.0);
    EXPECT_EQ(units.rateOf(QStringLiteral("盒")), 10.0);
    // BigUnitQty says how many big units make one base unit, just as SmallUnitQty does for the
    // small one, but here it is read the other way round: 2 gives 1 / 2 = 0.5 where 10 gives 10.
    EXPECT_EQ(units.rateOf(QStringLiteral("箱")), 0.5);
    EXPECT_FALSE(units.rateOf(QStringLiteral("吨")).has_value());
    EXPECT_FALSE(units.rateOf(QString()).has_value());
    GoodsUnits noBig = units;
    // The quantity of the big unit is a divisor, so 0 has to mean that there is no rate.
    noBig.bigQty = 0;
    EXPECT_FALSE(noBig.rateOf(QStringLiteral("箱")).has_value());

    // A reference price of 0 or none is no price of the unit.
    conn->exec(QStringLiteral("UPDATE JBGoods SET SmallUnit='盒', BigUnit='箱', SUSRefPrice=NULL WHERE GoodsNo='G4'"));
    // Read after the update, because a dataset fetched earlier would still hold the empty units.
    const Dataset g4 = goods("G4");
    // The datasets are held by reference, so g1 and g4 must outlive this table. The base unit and
    // a document without a side have no unit price either, and the caller has to tell that from a
    // price of 0, hence the optional.
    const struct {
        TradeSide side;
        const Dataset &goods;
        const char *unit;
        std::optional<double> price;
    } references[] = {
        {TradeSide::Purchase, g1, "盒", 180}, {TradeSide::Sale, g1, "盒", 900},        {TradeSide::Purchase, g1, "箱", 45},
        {TradeSide::Sale, g1, "箱", 210},     {TradeSide::Sale, g1, "件", std::nullopt}, {TradeSide::None, g1, "盒", std::nullopt},
        {TradeSide::Sale, g1, "吨", std::nullopt}, {TradeSide::Purchase, g4, "盒", std::nullopt}, {TradeSide::Sale, g4, "盒", std::nullopt},
        {TradeSide::Sale, g4, "箱", std::nullopt},
    };
    for (const auto &r : references)
        EXPECT_EQ(UnitReferencePrice(r.side, r.goods, QString::fromUtf8(r.unit)), r.price) << r.unit << int(r.side);

    // The unit columns follow the quantity: small unit 10 per base unit, quantity 3.
    Dataset line = orderLine(true);
    FillGoodsLine(*conn, line, g1, QString(), GoodsLineContext{});
    line.setValue(QStringLiteral("Unit"), QStringLiteral("盒"));
    // Setting the fields does not recalculate by itself here. SyncUnitQuantity has to be called
    // after both Unit and Quantity are set, and it gives 3 * 10 = 30.
    line.setValue(QStringLiteral("Quantity"), 3);
    SyncUnitQuantity(line);
    EXPECT_DOUBLE_EQ(line.toDouble(QStringLiteral("UnitRate")), 10);
    EXPECT_DOUBLE_EQ(line.toDouble(QStringLiteral("UnitQuantity")), 30);
    EXPECT_EQ(line.text(QStringLiteral("MixUnit")), QStringLiteral("30盒"));
    // A unit the goods do not know has no rate, so the call leaves the earlier text in place
    // although the quantity is now 4.
    line.setValue(QStringLiteral("Unit"), QStringLiteral("吨"));
    line.setValue(QStringLiteral("Quantity"), 4);
    SyncUnitQuantity(line);
    EXPECT_EQ(line.text(QStringLiteral("MixUnit")), QStringLiteral("30盒"));
    EXPECT_EQ(numberToText(2.50), QStringLiteral("2.5"));
    // Negative zero can come out of a calculation and must not show its sign.
    EXPECT_EQ(numberToText(-0.0), QStringLiteral("0"));
}

// GoogleTest runs the TEST_P bodies above only through this instantiation, once for each engine.
TAVRO_INSTANTIATE_ENGINES(PricePolicyTest);

} // namespace
