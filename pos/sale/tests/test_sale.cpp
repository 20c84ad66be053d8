// The sale engine against both server engines: line amounts, the price search and its specials,
// the line pricing rule, card bands, promotions found for a line, merging, the goods searches,
// the promotion pass and the totals.
#include "saletest.h"

#include "tavro/pos/tillconfig.h"
#include "tavro/services/retail.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::pos;

namespace tavro::test {
namespace {

// Adds nothing to SaleTest; the separate name gives these tests a suite of their own to
// instantiate over the server engines.
class SaleEngineTest : public SaleTest {};

// A plain TEST, since LineAmount needs no sale and no database, only the number of decimals in the
// till options.
TEST(SaleAmounts, LineAmountIsRoundedThroughAFixedPointText)
{
    // The amount is quantity x price x discount / 100, rounded to the given decimals. 9.99 at 33 %
    // is 3.2967, which gives 3.297 with three decimals and 3.3 with one; 7 x 1.1 at 90 % is 6.93,
    // which gives 7 with none.
    const struct {
        double qty, price, discount;
        int decimals;
        double amount;
    } cases[] = {
        {2, 10, 85, 3, 17},
        {3, 3.333, 100, 2, 10.0},
        {1, 9.99, 33, 3, 3.297},
        {1, 9.99, 33, 1, 3.3},
        {-1, 40, 100, 3, -40},
        {7, 1.1, 90, 0, 7},
    };
    for (const auto &c : cases) {
        Options().AmountPoint = c.decimals;
        EXPECT_DOUBLE_EQ(LineAmount(c.qty, c.price, c.discount), c.amount) << c.qty << " x " << c.price << " x " << c.discount;
    }
    // The options are shared by the whole process and this test has no fixture to put them back,
    // so a leftover AmountPoint would change the rounding in later tests.
    Options() = TillOptions();
}

TEST_P(SaleEngineTest, ALineKeepsAmountAndCostAmountCurrent)
{
    addGoods(QStringLiteral("A"), 10, {{QStringLiteral("CostPrice"), 6}});
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("A"), QString(), false, 100, 0, 2));
    // No recalculation is called after this: SetDiscount itself has to refresh the line and the
    // totals. 2 x 10 at 85 % is 17, the discount total is the missing 3, and the cost amount stays
    // 2 x 6 = 12 because the discount does not touch it.
    sale.SetDiscount(0, 85);
    EXPECT_DOUBLE_EQ(line(0, "Amount").toDouble(), 17);
    EXPECT_DOUBLE_EQ(line(0, "CKAmount").toDouble(), 12);
    EXPECT_DOUBLE_EQ(sale.amount(), 17);
    EXPECT_DOUBLE_EQ(CurrentSale().fltDiscountTotal, 3);
}

TEST_P(SaleEngineTest, TimedSpecialHoldsInsideItsWindowAndIsSwitchedOffAfterIt)
{
    // The windows are built around the server's time, not the clock of the machine that runs the
    // test.
    const QDateTime now = GetServerTime();
    addGoods(QStringLiteral("IN"), 100, {{QStringLiteral("SalesType"), 1}, {QStringLiteral("SalesPrice"), 60},
                                         {QStringLiteral("SBeginDate"), now.addSecs(-3600)}, {QStringLiteral("SEndDate"), now.addSecs(60)}});
    addGoods(QStringLiteral("OUT"), 100, {{QStringLiteral("SalesType"), 1}, {QStringLiteral("SalesPrice"), 60},
                                          {QStringLiteral("SBeginDate"), now.addSecs(-3600)}, {QStringLiteral("SEndDate"), now.addSecs(-60)}});
    addGoods(QStringLiteral("SOON"), 100, {{QStringLiteral("SalesType"), 1}, {QStringLiteral("SalesPrice"), 60},
                                           {QStringLiteral("SBeginDate"), now.addSecs(3600)}, {QStringLiteral("SEndDate"), now.addSecs(7200)}});
    for (const char *g : {"IN", "OUT", "SOON"})
        ASSERT_TRUE(sale.AddGoods(QString::fromLatin1(g)));
    // Adding the goods also has an effect on the goods record. An expired special (OUT) is
    // switched off, with its type set to 0 and its end date emptied, while one that has not begun
    // (SOON) sells at the normal price but keeps its type and dates.
    const struct {
        const char *goods;
        double price;
        int flag;
        const char *memo;
        int salesTypeAfter;
        bool datesAfter;
    } cases[] = {{"IN", 60, 1, "【促销】", 1, true}, {"OUT", 100, 0, "", 0, false}, {"SOON", 100, 0, "", 1, true}};
    for (const auto &c : cases) {
        const int r = lineOf(QString::fromLatin1(c.goods));
        EXPECT_DOUBLE_EQ(line(r, "Price").toDouble(), c.price) << c.goods;
        EXPECT_EQ(line(r, "PriceFlag").toInt(), c.flag) << c.goods;
        EXPECT_EQ(line(r, "Memo").toString(), QString::fromUtf8(c.memo)) << c.goods;
        // The line's goods name is the name followed by the memo, so a line without a special ends
        // right after the goods' own name.
        EXPECT_EQ(line(r, "GoodsNAme").toString(), QStringLiteral("货") + QString::fromLatin1(c.goods) + QString::fromUtf8(c.memo));
        const Dataset g = server().query(QStringLiteral("SELECT SalesType, SEndDate FROM JBGoods WHERE GoodsNo=?"), Params{QString::fromLatin1(c.goods)});
        EXPECT_EQ(g.toInt(QStringLiteral("SalesType")), c.salesTypeAfter) << c.goods;
        EXPECT_EQ(!g.isNull(QStringLiteral("SEndDate")), c.datesAfter) << c.goods;
    }
}

// A timed promotion approved today for today alone: approval writes its end date, and the till
// sells at the promotion price through that whole day and leaves the goods' special in place.
TEST_P(SaleEngineTest, ATimedSchemeSellsAtItsPriceOnItsLastDay)
{
    addGoods(QStringLiteral("LAST"), 100);
    // The order is for store S99, while the till sells as S01. The price can thus reach the line
    // only through the goods record, not through a search for the store's promotions.
    addPromotion(QStringLiteral("CX1"), 6, 0, 0, 0, {QStringLiteral("LAST")}, QStringLiteral("S99"));  // the goods carry it
    server().exec(QStringLiteral("UPDATE QTCXOrderDetail SET SalesPrice=60, SalesQty=0 WHERE OrderNo='CX1'"));
    // Has to follow the update above, because it carries the order's price over to the goods; the
    // scan then finds an ordinary timed special there.
    services::WritePromotionToGoods(server(), QStringLiteral("CX1"), true);
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("LAST")));
    EXPECT_DOUBLE_EQ(line(0, "Price").toDouble(), 60);
    EXPECT_EQ(line(0, "PriceFlag").toInt(), 1);
    const Dataset g = server().query(QStringLiteral("SELECT SalesType, SEndDate FROM JBGoods WHERE GoodsNo='LAST'"));
    EXPECT_EQ(g.toInt(QStringLiteral("SalesType")), 1);
    // An end date still present shows that the scan did not treat the special as expired on its
    // last day.
    EXPECT_FALSE(g.isNull(QStringLiteral("SEndDate")));
}

TEST_P(SaleEngineTest, QuantitySpecialsCountWhatIsLeftAgainstThePiecesOnTheSale)
{
    // Each scan compares what is left of the limit with the pieces already on the sale, and each
    // special piece raises FinishSaleQty. With a limit of 5, the scans see 5 left against 0
    // pieces, 4 against 1 and 3 against 2; the fourth sees 2 against 3 and gets the normal price,
    // with 2 in the hint. With 10 and 9 finished, one piece passes and the next sees 0 left.
    const struct {
        double salesQty, finished;
        int specialPieces;        // pieces scanned one by one at the special price
        QString hint;             // the hint of the next piece
        double finishedAfter;     // FinishSaleQty after those pieces
    } cases[] = {{10, 9, 1, QStringLiteral("0"), 10}, {5, 0, 3, QStringLiteral("2"), 3}};
    int n = 0;
    for (const auto &c : cases) {
        const QString g = QStringLiteral("Q%1").arg(++n);
        // Fresh goods for each case, since the special is switched off at the end of a round.
        addGoods(g, 100, {{QStringLiteral("SalesType"), 2}, {QStringLiteral("SalesPrice"), 50}, {QStringLiteral("SalesQty"), c.salesQty},
                          {QStringLiteral("FinishSaleQty"), c.finished}});
        sale.NewSale();
        hints.clear();
        for (int i = 0; i < c.specialPieces; ++i)
            ASSERT_TRUE(sale.AddGoods(g));
        ASSERT_EQ(sale.dtsDetail.rowCount(), 1);
        EXPECT_DOUBLE_EQ(line(0, "Quantity").toDouble(), c.specialPieces);
        EXPECT_DOUBLE_EQ(line(0, "Price").toDouble(), 50);
        // The count on the goods rises with the scans themselves; no order has been saved at this
        // point.
        EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT FinishSaleQty FROM JBGoods WHERE GoodsNo=?"), Params{g}).toDouble(), c.finishedAfter);
        EXPECT_TRUE(hints.isEmpty());
        // The piece over the limit is still sold, but at 100. With a price different from the
        // current line's it cannot merge, so it opens a second line.
        ASSERT_TRUE(sale.AddGoods(g));
        ASSERT_EQ(sale.dtsDetail.rowCount(), 2) << g.toStdString();
        EXPECT_DOUBLE_EQ(line(1, "Price").toDouble(), 100);
        EXPECT_EQ(line(1, "PriceFlag").toInt(), 0);
        EXPECT_EQ(hints, QStringList{QStringLiteral("该货品当前销售量超出了促销限量!\r\n 该商品可促销量为:") + c.hint});
        // The same scan that exceeded the limit ends the special for everyone: type, limit and
        // finished count are all back to 0.
        const Dataset after = server().query(QStringLiteral("SELECT SalesType, SalesQty, FinishSaleQty FROM JBGoods WHERE GoodsNo=?"), Params{g});
        EXPECT_EQ(after.toInt(QStringLiteral("SalesType")), 0);
        EXPECT_DOUBLE_EQ(after.toDouble(QStringLiteral("SalesQty")), 0);
        EXPECT_DOUBLE_EQ(after.toDouble(QStringLiteral("FinishSaleQty")), 0);
    }
}

TEST_P(SaleEngineTest, PriceKindsAndTheLinePricingRule)
{
    // The till's store now sells at price level 2, so goods with SPriceLevel2 filled use it (L2 at
    // 88), and those without fall back to the normal price (L0 at 100).
    server().exec(QStringLiteral("UPDATE JBStore SET PriceLevel=2 WHERE StoreNo='S01'"));
    addGoods(QStringLiteral("L0"), 100);
    addGoods(QStringLiteral("L2"), 100, {{QStringLiteral("SPriceLevel2"), 88}});
    addGoods(QStringLiteral("M0"), 100, {{QStringLiteral("MemberPrice"), 0}});
    addGoods(QStringLiteral("M1"), 100, {{QStringLiteral("MemberPrice"), 80}});
    addGoods(QStringLiteral("DF"), 100, {{QStringLiteral("DiscountFlag"), 1}});
    addGoods(QStringLiteral("PA"), 100, {{QStringLiteral("ProduceArea"), QStringLiteral("85")}});
    addGoods(QStringLiteral("K1"), 100);
    addGoods(QStringLiteral("K2"), 100);
    // The last two arguments are the promotion's price and its discount: kind 1 sets K1 to 66,
    // kind 2 gives K2 a discount of 70.
    addPromotion(QStringLiteral("CX1"), 1, 0, 0, 0, {QStringLiteral("K1")}, QStringLiteral("S01"), 66);
    addPromotion(QStringLiteral("CX2"), 2, 0, 0, 0, {QStringLiteral("K2")}, QStringLiteral("S01"), 0, 70);

    // A member price of 0 counts as none, so M0 stays at 100 without a mark. DF ignores the typed
    // 55. For PA, ProduceArea holds a discount as text: with DiscountAdd the card multiplies onto
    // it, 85 x 90 % = 76.5, and without it the line stays at 85. K2 multiplies in the same way, 70
    // x 90 % = 63.
    const struct {
        const char *goods;
        const char *cardType;   // attached card's kind, "" none
        double cardDiscount;
        bool discountAdd;
        double typedPrice;
        double price, discount;
        int flag;
        const char *memo;
    } cases[] = {
        {"L0", "", 100, false, 0, 100, 100, 0, ""},
        {"L2", "", 100, false, 0, 88, 100, 0, ""},
        {"M0", "会员价消费", 100, false, 0, 100, 100, 0, ""},
        {"M1", "会员价消费", 100, false, 0, 80, 100, 2, "【会员价】"},
        {"DF", "", 100, false, 55, 100, 100, 3, "【特价】"},
        {"PA", "固定折扣", 90, true, 0, 100, 76.5, 0, "【固定折扣】"},
        {"PA", "固定折扣", 90, false, 0, 100, 85, 0, "【固定折扣】"},
        {"K1", "", 100, false, 0, 66, 100, 3, "【特价】"},
        {"K2", "累计积分折扣", 90, true, 0, 100, 63, 0, "【固定折扣】"},
    };
    for (const auto &c : cases) {
        sale.NewSale();
        Options().DiscountAdd = c.discountAdd;
        // The card must be attached between NewSale and AddGoods: NewSale drops the previous one,
        // and price and discount are settled while the line is being added.
        if (*c.cardType)
            attachCard(QStringLiteral("V1"), QString::fromUtf8(c.cardType), c.cardDiscount, 1);
        ASSERT_TRUE(sale.AddGoods(QString::fromLatin1(c.goods), QString(), false, 100, c.typedPrice, 1)) << c.goods;
        EXPECT_DOUBLE_EQ(line(0, "Price").toDouble(), c.price) << c.goods;
        EXPECT_DOUBLE_EQ(line(0, "Discount").toDouble(), c.discount) << c.goods;
        EXPECT_EQ(line(0, "PriceFlag").toInt(), c.flag) << c.goods;
        EXPECT_EQ(line(0, "Memo").toString(), QString::fromUtf8(c.memo)) << c.goods;
    }
}

TEST_P(SaleEngineTest, CardBandsAndPromotionLookup)
{
    server().exec(QStringLiteral("INSERT INTO QTCardDiscount (IntegralNo, DownAmount, UpAmount, Discount) VALUES ('1', 0, 999, 95), ('2', 1000, 4999, 90)"));
    // Both ends of a band belong to it, so 999 gives 95 and 1000 gives 90. Points that fall
    // between two bands (999.5) or above the last (5000) give 100, which is no discount.
    const struct {
        double points, discount;
    } bands[] = {{0, 95}, {999, 95}, {1000, 90}, {999.5, 100}, {5000, 100}};
    for (const auto &b : bands)
        EXPECT_DOUBLE_EQ(GetCardDiscountByAmount(b.points), b.discount) << b.points;

    addGoods(QStringLiteral("P"), 10);
    addPromotion(QStringLiteral("CXA"), 5, 300, 90, 0, {QStringLiteral("P")}, QStringLiteral("S12,S3"));
    // The promotion's store list is matched by whole entries between the commas. S1 and S are
    // parts of S12 but must not match, and neither may the complete list used as a store number.
    const struct {
        const char *store;
        bool found;
    } stores[] = {{"S1", false}, {"S12", true}, {"S3", true}, {"S4", false}, {"S", false}, {"S12,S3", false}};
    for (const auto &s : stores) {
        Till().strStoreNo = QString::fromLatin1(s.store);
        QString order;
        int kind = 0;
        Dataset record;
        // A miss also writes the outputs: an empty order number and kind -1. The 0 set before the
        // call makes that visible.
        EXPECT_EQ(FindActivePromotion(QStringLiteral("P"), order, kind, record), s.found) << s.store;
        EXPECT_EQ(order, s.found ? QStringLiteral("CXA") : QString());
        EXPECT_EQ(kind, s.found ? 5 : -1);
    }
    // Not yet approved, or over: not found.
    Till().strStoreNo = QStringLiteral("S12");
    // Only the end date moves, to yesterday; store and goods still match, so the miss below is due
    // to the date alone.
    server().exec(QStringLiteral("UPDATE QTCXOrder SET EndDate=? WHERE OrderNo='CXA'"), Params{QDateTime(GetServerTime().date().addDays(-1), QTime(0, 0))});
    QString order;
    int kind = 0;
    Dataset record;
    EXPECT_FALSE(FindActivePromotion(QStringLiteral("P"), order, kind, record));
}

TEST_P(SaleEngineTest, RepeatedScansMergeOnlyIntoTheCurrentLineOfTheSamePrice)
{
    addGoods(QStringLiteral("A"), 10, {{QStringLiteral("MemberPrice"), 8}});
    addGoods(QStringLiteral("B"), 20);
    // Only the current line is a candidate for merging. In A, B, A the current line is B, so the
    // second A opens a third line; with the card attached in between, A costs 8 instead of 10 and
    // cannot join the line at the old price.
    const struct {
        QStringList scans;
        int lines;
    } cases[] = {{{"A", "A"}, 1}, {{"A", "B", "A"}, 3}, {{"A", "card", "A"}, 2}};
    for (const auto &c : cases) {
        sale.NewSale();
        for (const QString &s : c.scans) {
            if (s == QStringLiteral("card"))
                attachCard(QStringLiteral("V1"), QStringLiteral("会员价消费"), 100, 1);
            else
                ASSERT_TRUE(sale.AddGoods(s));
        }
        EXPECT_EQ(sale.dtsDetail.rowCount(), c.lines) << c.scans.join(u',').toStdString();
        // intSerialNo holds the number for the next line, so it stands one above the count, and a
        // merged scan does not use up a number.
        EXPECT_EQ(sale.intSerialNo, c.lines + 1);
    }
    sale.NewSale();
    sale.AddGoods(QStringLiteral("A"));
    sale.AddGoods(QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(line(0, "Quantity").toDouble(), 2);
    EXPECT_DOUBLE_EQ(line(0, "Amount").toDouble(), 20);
}

TEST_P(SaleEngineTest, GoodsSearchesTrimScannerCodesAndFixColourAndSize)
{
    server().exec(QStringLiteral("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('R1', 'R1', '红')"));
    server().exec(QStringLiteral("INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES ('Z1', 'Z1', 'XL')"));
    // CSOptions 3 means that both a colour and a size have to be settled before the goods can be
    // added.
    addGoods(QStringLiteral("G1"), 10, {{QStringLiteral("CSOptions"), 3}, {QStringLiteral("BarCode"), QStringLiteral("BC00000001")}});
    addGoods(QStringLiteral("G2"), 12, {{QStringLiteral("PinyinCode"), QStringLiteral("QQQ")}});
    server().exec(QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) VALUES ('G1', '1234567', 'R1', 'Z1')"));
    // A connected till searches through the server's procedure, with the organisation's scanner
    // prefix and suffix lengths.
    server().exec(QStringLiteral("DELETE FROM JBOrgan"));
    // With these lengths a scan loses two characters in front and one at the end: AB1234567Z
    // becomes 1234567, the code stored for G1 in R1 and Z1.
    server().exec(QStringLiteral("INSERT INTO JBOrgan (OrganNO, OrganCode, FirstLen, LastLen, PinyinFlag) VALUES ('001', '1001', 2, 1, 0)"));

    // The trimmed ten-character scan finds the colour-and-size code, without questions.
    int asked = 0;
    // Refuses every question and counts them. The barcode scan has to succeed without calling it,
    // and the later scan by goods code has to fail because of it.
    sale.pickColorSize = [&](int, const QString &, const QString &, QString &, QString &) { ++asked; return false; };
    Dataset found = FindGoods(QStringLiteral("AB1234567Z"), true);
    ASSERT_EQ(found.rowCount(), 1);
    EXPECT_EQ(found.text(QStringLiteral("ReturnType")), QStringLiteral("主条码"));
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("AB1234567Z")));
    EXPECT_EQ(line(0, "ColorNo").toString(), QStringLiteral("R1"));
    EXPECT_EQ(line(0, "SizeName").toString(), QStringLiteral("XL"));
    EXPECT_EQ(asked, 0);
    // The goods barcode is compared whole.
    found = FindGoods(QStringLiteral("BC00000001"), true);
    EXPECT_EQ(found.text(QStringLiteral("ReturnType")), QStringLiteral("条码"));

    // By code: a goods without colours and sizes gets the generic ones; one with both asks,
    // and a colour not chosen adds nothing.
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("G2")));
    EXPECT_EQ(line(1, "ColorNo").toString(), QStringLiteral("001"));
    EXPECT_EQ(line(1, "ColorName").toString(), QStringLiteral("通用色"));
    EXPECT_EQ(line(1, "SizeName").toString(), QStringLiteral("通用码"));
    hints.clear();
    EXPECT_FALSE(sale.AddGoods(QStringLiteral("G1")));
    EXPECT_EQ(hints, QStringList{QStringLiteral("没有选择颜色！")});
    sale.pickColorSize = [](int type, const QString &, const QString &, QString &no, QString &name) {
        // Type 1 asks for the colour and the other call is for the size; the number and the name
        // are both handed back through the references.
        no = type == 1 ? QStringLiteral("R1") : QStringLiteral("Z1");
        name = type == 1 ? QStringLiteral("红") : QStringLiteral("XL");
        return true;
    };
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("G1")));
    // Index 2 is the third line, which shows that the refused scan of G1 left no line behind.
    EXPECT_EQ(line(2, "ColorName").toString(), QStringLiteral("红"));
    EXPECT_EQ(line(2, "SizeNo").toString(), QStringLiteral("Z1"));

    // Partial matches search the pinyin only when the organisation says so; nothing found warns.
    hints.clear();
    EXPECT_FALSE(sale.AddGoods(QStringLiteral("QQ")));
    EXPECT_EQ(hints, QStringList{QStringLiteral("没有找到该商品！")});
    // QQ is only part of G2's pinyin code QQQ, so the same search that just failed succeeds once
    // the flag is set.
    server().exec(QStringLiteral("UPDATE JBOrgan SET PinyinFlag=1"));
    EXPECT_EQ(FindGoods(QStringLiteral("QQ"), true).text(QStringLiteral("ReturnType")), QStringLiteral("模糊"));
    // A goods with no price warns and is still added.
    addGoods(QStringLiteral("FREE"), 0);
    hints.clear();
    EXPECT_TRUE(sale.AddGoods(QStringLiteral("FREE")));
    EXPECT_EQ(hints, QStringList{QStringLiteral("该商品价格为0！")});
}

TEST_P(SaleEngineTest, SpendRebateAddsOneRebateLineOnce)
{
    // The rebate is booked as a line of the goods ZS001, which therefore has to exist.
    addGoods(QStringLiteral("ZS001"), 0);
    addGoods(QStringLiteral("P"), 150);
    addPromotion(QStringLiteral("CX4"), 4, 200, 20, 0, {QStringLiteral("P")});
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("P"), QString(), false, 100, 0, 3));
    // 3 x 150 is 450, which holds 200 twice, so the rebate is 2 x 20 = 40. It is booked as -1
    // piece at 40, leaving 410, while the memo still names the single step of 20.
    sale.RecalcSaleTotals();
    ASSERT_EQ(sale.dtsDetail.rowCount(), 2);
    EXPECT_EQ(line(1, "GoodsNo").toString(), QStringLiteral("ZS001"));
    EXPECT_DOUBLE_EQ(line(1, "Price").toDouble(), 40);
    EXPECT_DOUBLE_EQ(line(1, "Quantity").toDouble(), -1);
    EXPECT_EQ(line(1, "Memo").toString(), QStringLiteral("买满200元 送20元"));
    // -2 marks a line that the promotion pass itself added; together with the order number it ties
    // the line to its promotion.
    EXPECT_EQ(line(1, "CXFlag").toInt(), -2);
    EXPECT_EQ(line(1, "CXORderNo").toString(), QStringLiteral("CX4"));
    EXPECT_DOUBLE_EQ(sale.realAmount(), 410);
    // A second pass must recognise its own rebate line; otherwise it would add another and the
    // amount due would fall to 370.
    sale.RecalcSaleTotals();
    EXPECT_EQ(sale.dtsDetail.rowCount(), 2);
    EXPECT_DOUBLE_EQ(sale.realAmount(), 410);
}

// Two spend-and-get-back promotions of the same rebate: each has its own rebate line, and the
// amount due stays put however often the sale is recalculated.
TEST_P(SaleEngineTest, TwoRebatePromotionsKeepTheirOwnLines)
{
    addGoods(QStringLiteral("ZS001"), 0);
    addGoods(QStringLiteral("RA"), 250);
    addGoods(QStringLiteral("RB"), 250);
    addPromotion(QStringLiteral("CXA"), 4, 200, 20, 0, {QStringLiteral("RA")});
    addPromotion(QStringLiteral("CXB"), 4, 200, 20, 0, {QStringLiteral("RB")});
    // At 70 % each goods comes to 175, below the 200 needed, so the first pass has no rebate to
    // give. The whole discount of 100 below lifts both to 250 and makes both promotions due at
    // once.
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("RA"), QString(), false, 70, 0, 1));
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("RB"), QString(), false, 70, 0, 1));
    sale.RecalcSaleTotals();
    sale.SetWholeDiscount(100);
    for (int pass = 0; pass < 4; ++pass) {
        sale.RecalcSaleTotals();
        // 250 + 250 less 20 for each promotion is 460. Were the two lines told apart by the goods
        // number or amount alone, which are the same here, one promotion could take the other's
        // line for its own.
        EXPECT_DOUBLE_EQ(sale.realAmount(), 460) << pass;
        ASSERT_EQ(sale.dtsDetail.rowCount(), 4) << pass;
        // Rows 0 and 1 are the goods; the rebate lines follow in the order of the goods they
        // belong to.
        for (int r = 2; r < 4; ++r) {
            EXPECT_EQ(line(r, "GoodsNo").toString(), QStringLiteral("ZS001"));
            EXPECT_DOUBLE_EQ(line(r, "Quantity").toDouble(), -1);
            EXPECT_EQ(line(r, "CXORderNo").toString(), r == 2 ? QStringLiteral("CXA") : QStringLiteral("CXB"));
        }
    }
}

TEST_P(SaleEngineTest, GiftPiecesAreAddedAsTheyFallDue)
{
    addGoods(QStringLiteral("P"), 10);
    addGoods(QStringLiteral("H"), 10);
    // Three pieces bought earn one gift piece, with no cash to add.
    addPromotion(QStringLiteral("CX3"), 3, 3, 1, 0, {QStringLiteral("P")});
    // Takes the place of the cashier's choice and picks the first goods offered.
    sale.pickGoods = [](Dataset &rows) { rows.first(); return true; };
    // One gift line for each full three pieces: 4 and 5 still give one, and 6 gives the second.
    // Recalculating at 4 and 5 must not hand out the first gift again.
    const struct {
        int piecesAfter;
        int giftLines;
    } steps[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 2}};
    int pieces = 0;
    for (const auto &s : steps) {
        // The cashier moves back to the promotion's line before each scan.
        sale.dtsDetail.moveTo(lineOf(QStringLiteral("P")));
        while (pieces < s.piecesAfter) {
            if (lineOf(QStringLiteral("P")) < 0)
                ASSERT_TRUE(sale.AddGoods(QStringLiteral("P")));
            else
                sale.SetQuantity(lineOf(QStringLiteral("P")), pieces + 1);
            ++pieces;
        }
        sale.RecalcSaleTotals();
        int gifts = 0;
        for (int r = 0; r < sale.dtsDetail.rowCount(); ++r) {
            if (line(r, "CXFlag").toInt() == -2) {
                ++gifts;
                EXPECT_DOUBLE_EQ(line(r, "Quantity").toDouble(), 1);
                EXPECT_DOUBLE_EQ(line(r, "Price").toDouble(), 0);
                EXPECT_EQ(line(r, "Memo").toString(), QStringLiteral("买3件 送1件"));
                EXPECT_EQ(line(r, "CXORderNo").toString(), QStringLiteral("CX3"));
            }
        }
        EXPECT_EQ(gifts, s.giftLines) << s.piecesAfter << " pieces";
    }
    EXPECT_TRUE(hints.contains(QStringLiteral("现为促销阶段，请选择买赠送商品！")));

    // With cash for the gift pieces: two pieces due at 10 give one line of 2 at 5.
    sale.NewSale();
    addPromotion(QStringLiteral("CX3B"), 3, 1, 1, 10, {QStringLiteral("H")});
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("H"), QString(), false, 100, 0, 2));
    sale.RecalcSaleTotals();
    ASSERT_EQ(sale.dtsDetail.rowCount(), 2);
    EXPECT_DOUBLE_EQ(line(1, "Quantity").toDouble(), 2);
    EXPECT_DOUBLE_EQ(line(1, "Price").toDouble(), 5);
    EXPECT_DOUBLE_EQ(sale.realAmount(), 30);
}

TEST_P(SaleEngineTest, DiscountPromotionsWriteTheirDiscountIntoTheLines)
{
    addGoods(QStringLiteral("P"), 160);
    addGoods(QStringLiteral("N"), 100);
    // Kind 5 takes a sum and the discount it brings, while kind 9 below takes three discounts, for
    // one, two and three pieces.
    addPromotion(QStringLiteral("CX5"), 5, 300, 90, 0, {QStringLiteral("P")});
    addPromotion(QStringLiteral("CX9"), 9, 95, 90, 80, {QStringLiteral("N")});
    // Two pieces make 320, above the 300 needed. Without a card the promotion's 90 is written into
    // the line; a card at 85 is already lower, so its discount stays and no promotion text
    // appears. The totals are 288 and 272.
    const struct {
        const char *cardType;
        double cardDiscount;
        double discount;
        const char *memo;
    } spend[] = {{"", 100, 90, "买满300元 打90折"}, {"固定折扣", 85, 85, ""}};
    for (const auto &c : spend) {
        sale.NewSale();
        if (*c.cardType)
            attachCard(QStringLiteral("V1"), QString::fromUtf8(c.cardType), c.cardDiscount, 1);
        ASSERT_TRUE(sale.AddGoods(QStringLiteral("P")));
        ASSERT_TRUE(sale.AddGoods(QStringLiteral("P"), QString(), false, 100, 0, 1));
        sale.RecalcSaleTotals();
        EXPECT_DOUBLE_EQ(line(0, "Discount").toDouble(), c.discount);
        EXPECT_EQ(line(0, "Memo").toString(), QString::fromUtf8(c.memo));
        EXPECT_DOUBLE_EQ(sale.realAmount(), 320 * c.discount / 100);
    }
    // The last tier also holds for larger quantities: 5 pieces still get 80 and the text for three
    // pieces.
    const struct {
        int pieces;
        double discount;
        const char *memo;
    } tiers[] = {{1, 95, "买1件打95折"}, {2, 90, "买2件打90折"}, {3, 80, "买3件打80折"}, {5, 80, "买3件打80折"}};
    for (const auto &t : tiers) {
        sale.NewSale();
        ASSERT_TRUE(sale.AddGoods(QStringLiteral("N"), QString(), false, 100, 0, t.pieces));
        sale.RecalcSaleTotals();
        EXPECT_DOUBLE_EQ(line(0, "Discount").toDouble(), t.discount) << t.pieces;
        EXPECT_EQ(line(0, "Memo").toString(), QString::fromUtf8(t.memo));
        // N costs 100, so pieces x discount is already the amount: 5 pieces at 80 make 400.
        EXPECT_DOUBLE_EQ(sale.realAmount(), t.pieces * t.discount);
    }
}

TEST_P(SaleEngineTest, AddMoneyGiftIsOfferedAtEveryRecalculationUntilTaken)
{
    addGoods(QStringLiteral("ZS001"), 0);
    addGoods(QStringLiteral("P"), 100);
    addGoods(QStringLiteral("GIFT"), 30, {{QStringLiteral("IsGift"), 1}});
    addPromotion(QStringLiteral("CX10"), 10, 200, 5, 0, {QStringLiteral("P")});
    QStringList questions;
    bool answer = false;
    // The answer is captured by reference, so changing the variable later changes the cashier's
    // reply without a new callback.
    sale.ask = [&](const QString &q) { questions << q; return answer; };
    sale.pickGoods = [](Dataset &rows) { rows.first(); return true; };
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("P"), QString(), false, 100, 0, 2));
    sale.RecalcSaleTotals();
    // A refusal is not remembered: the second pass asks again, which makes two identical questions
    // and still only the bought line.
    sale.RecalcSaleTotals();
    EXPECT_EQ(questions, QStringList(2, QStringLiteral("买满200元加补5元现金可赠送礼品，是否需要？")));
    EXPECT_EQ(sale.dtsDetail.rowCount(), 1);
    answer = true;
    // Accepting adds two lines: the gift at price 0, and ZS001 carrying the 5 in cash. With 2 x
    // 100 for the goods the sale comes to 205.
    sale.RecalcSaleTotals();
    ASSERT_EQ(sale.dtsDetail.rowCount(), 3);
    EXPECT_EQ(line(1, "GoodsNo").toString(), QStringLiteral("GIFT"));
    EXPECT_EQ(line(1, "PriceFlag").toInt(), 11);
    EXPECT_EQ(line(1, "Memo").toString(), QStringLiteral("【礼品】"));
    EXPECT_DOUBLE_EQ(line(1, "Price").toDouble(), 0);
    EXPECT_EQ(line(2, "GoodsNo").toString(), QStringLiteral("ZS001"));
    EXPECT_DOUBLE_EQ(line(2, "Amount").toDouble(), 5);
    EXPECT_EQ(line(2, "Memo").toString(), QStringLiteral("买满200元 加5元赠送礼品"));
    EXPECT_DOUBLE_EQ(sale.realAmount(), 205);
    // The gift line takes a serial number and skips one after it.
    EXPECT_EQ(line(1, "SerialNo").toInt(), 2);
    EXPECT_EQ(line(2, "SerialNo").toInt(), 4);
    questions.clear();
    // With the gift on the sale the promotion counts as taken, so a further pass asks nothing.
    sale.RecalcSaleTotals();
    EXPECT_TRUE(questions.isEmpty());
}

TEST_P(SaleEngineTest, LineEditsWholeDiscountGiftAndDeleteKeepTheTotals)
{
    addGoods(QStringLiteral("A"), 10);
    addGoods(QStringLiteral("B"), 20);
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("A")));
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("B")));
    // From here each edit must bring the totals up to date by itself, as the test never calls
    // RecalcSaleTotals. The amount goes from 3 x 10 + 20 = 50 to 55 with B at 25, and to 44 at 80
    // %.
    sale.SetQuantity(0, 3);
    EXPECT_DOUBLE_EQ(sale.realAmount(), 50);
    sale.SetPrice(1, 25);
    EXPECT_DOUBLE_EQ(sale.realAmount(), 55);
    sale.SetWholeDiscount(80);
    EXPECT_DOUBLE_EQ(line(0, "Discount").toDouble(), 80);
    EXPECT_DOUBLE_EQ(sale.realAmount(), 44);
    EXPECT_DOUBLE_EQ(sale.dtsMain.value(0, QStringLiteral("Discount")).toDouble(), 80);
    // Making B a gift removes its 20 from the 44 and leaves 24 for A. The line itself stays, with
    // the gift mark added to its name.
    sale.SetGift(1);
    EXPECT_EQ(line(1, "PriceFlag").toInt(), 11);
    EXPECT_EQ(line(1, "GoodsNAme").toString(), QStringLiteral("货B【礼品】"));
    EXPECT_DOUBLE_EQ(sale.realAmount(), 24);
    sale.DeleteLine(0);
    EXPECT_EQ(sale.dtsDetail.rowCount(), 1);
    EXPECT_DOUBLE_EQ(sale.realAmount(), 0);
    // After A is deleted only the gift is left: it is worth 0 but still counts as one piece, both
    // in the total and in the quantity for the screen.
    EXPECT_DOUBLE_EQ(sale.fltTotalQty, 1);
    EXPECT_DOUBLE_EQ(CurrentSale().fltScreenQty, 1);
}

TEST_P(SaleEngineTest, LinesThatEarnNoPointsFollowTheOptions)
{
    const QDateTime now = GetServerTime();
    addGoods(QStringLiteral("S"), 100, {{QStringLiteral("SalesType"), 1}, {QStringLiteral("SalesPrice"), 40},
                                        {QStringLiteral("SBeginDate"), now.addSecs(-60)}, {QStringLiteral("SEndDate"), now.addSecs(3600)}});
    addGoods(QStringLiteral("O"), 60);
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("S")));
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("O")));
    // With SPNotDiscount on, the line sold at the timed special earns no points, so its 40 is set
    // apart; O at the normal price never counts here. With it off nothing is set apart.
    const struct {
        bool spNot;
        double noPoint;
    } cases[] = {{true, 40}, {false, 0}};
    for (const auto &c : cases) {
        // The option is read at each recalculation, so the same two lines can be tested with both
        // settings.
        Options().SPNotDiscount = c.spNot;
        sale.RecalcSaleTotals();
        EXPECT_DOUBLE_EQ(CurrentSale().fltNoPointAmount, c.noPoint);
    }
}

// Parameterised tests run only for an instantiated suite; without this line none of the
// SaleEngineTest cases above would run.
TAVRO_INSTANTIATE_ENGINES(SaleEngineTest);

} // namespace
} // namespace tavro::test
