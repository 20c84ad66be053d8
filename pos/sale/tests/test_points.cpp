// A card's points at every door the till writes or compares them by: the sale connected and
// offline with its upload, a return, gifts and vouchers for points, the adjustment by hand and the
// discount band the points reach. Points are what the divisions give, never rounded, and a total a
// hair short of a figure by the binary division reaches it.
#include "saletest.h"

#include "tavro/pos/haltsale.h"
#include "tavro/pos/salelookups.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/tillconfig.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::pos;

namespace tavro::test {
namespace {

class CardPointsTest : public SaleTest {
protected:
    void TearDown() override
    {
        Options() = TillOptions();
        SaleTest::TearDown();
    }

    // The card taken as the card window takes it, on the connection of the work mode.
    void takeCard(const QString &code)
    {
        sale.NewSale();
        ClearCurrentSale();
        Dataset card;
        ASSERT_TRUE(FindCard(code, card)) << code.toStdString();
        AttachCardValues(card);
        sale.dtsMain.setValue(0, QStringLiteral("CardCode"), CurrentSale().strCardCode);
    }
    // The sale paid in cash, saved as checkout saves it.
    void pay()
    {
        sale.RecalcSaleTotals();
        sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), sale.realAmount());
        ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true)) << hints.join(u'|').toStdString();
    }
    // Ordinary goods O at 50, the rebate goods and a gift goods on both sides; the cashier picks
    // the first goods offered and answers 是 to a promotion's question.
    void sellingPromotions()
    {
        for (Connection *side : {&server(), &local()}) {
            addGoods(QStringLiteral("O"), 50, {}, side);
            addGoods(QStringLiteral("ZS001"), 0, {}, side);
            addGoods(QStringLiteral("GIFT"), 30, {{QStringLiteral("IsGift"), 1}}, side);
        }
        sale.pickGoods = [](Dataset &rows) { return rows.first(), !rows.isEmpty(); };
        sale.ask = [](const QString &) { return true; };
    }
    double pointsOn(Connection &c, const QString &code)
    {
        return c.scalar(QStringLiteral("SELECT PointTotal FROM QTCards WHERE CardsCode=?"), Params{code}).toDouble();
    }
};

enum class Door { Sales, Voucher, Gift, Adjustment, Band, Return };

TEST_P(CardPointsTest, EveryDoorKeepsThePointsTheDivisionsGiveAndComparesThemAtTheirHair)
{
    const struct Case {
        const char *name;
        double perPoint, amount;
        int sales;
        bool offline;     // sold (and the door taken) offline, then uploaded
        Door door;
        double figure;    // what the door spends or takes back, or the band's lower bound
        bool accepted;
    } cases[] = {
        {"three sales of 10 at 3", 3, 10, 3, false, Door::Sales, 0, true},
        {"three sales of 10 at 3, offline and uploaded", 3, 10, 3, true, Door::Sales, 0, true},
        {"six sales of 5 at 3", 3, 5, 6, false, Door::Sales, 0, true},
        {"a voucher of 10 for three sales of 10", 3, 10, 3, false, Door::Voucher, 10, true},
        {"a voucher of 8 for six sales of 4", 3, 4, 6, false, Door::Voucher, 8, true},
        {"a voucher of 10.01 for three sales of 10", 3, 10, 3, false, Door::Voucher, 10.01, false},
        {"a gift of 10 for three sales of 10", 3, 10, 3, false, Door::Gift, 10, true},
        {"a gift of 8 for six sales of 4, offline and uploaded", 3, 4, 6, true, Door::Gift, 8, true},
        {"a gift of 8.01 for six sales of 4", 3, 4, 6, false, Door::Gift, 8.01, false},
        {"10 points taken off by hand", 3, 10, 3, false, Door::Adjustment, 10, true},
        {"the band from 8 for six sales of 4", 3, 4, 6, false, Door::Band, 8, true},
        {"the band from 8 for six sales of 4, offline", 3, 4, 6, true, Door::Band, 8, true},
        {"the band from 8.01 for six sales of 4", 3, 4, 6, false, Door::Band, 8.01, false},
        {"a return of one of three sales of 10", 3, 10, 3, false, Door::Return, 10, true},
        {"a return of one of three sales of 10, offline and uploaded", 3, 10, 3, true, Door::Return, 10, true},
    };
    for (Connection *side : {&server(), &local()})
        addGoods(QStringLiteral("A"), 10, {}, side);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString code = QStringLiteral("P%1").arg(++n);
        const QString kind = c.door == Door::Gift ? QStringLiteral("积分兑换礼品")
                             : c.door == Door::Band ? QStringLiteral("累计积分折扣")
                                                    : QStringLiteral("固定折扣");
        for (Connection *side : {&server(), &local()}) {
            addCard(code, kind, 100, 0, 0, side);
            side->exec(QStringLiteral("DELETE FROM QTCardDiscount"));
            side->exec(QStringLiteral("INSERT INTO QTCardDiscount (IntegralNo, DownAmount, UpAmount, Discount) VALUES ('1', ?, 1000, 90)"),
                       Params{c.figure});
            if (c.door == Door::Gift)
                addGoods(QStringLiteral("GIFT") + code, c.figure, {{QStringLiteral("IsGift"), 1}}, side);
        }
        if (c.door == Door::Voucher)
            server().exec(QStringLiteral("INSERT INTO QTVoucher (VoucherNo, VoucherCode, Amount, IsBack) VALUES (?, ?, ?, '0')"),
                          Params{code, code, c.figure});
        Options().PerJFAmount = c.perPoint;
        Till().blnNetMode = !c.offline;
        hints.clear();

        // What the division gives, sale by sale, and what the door then does.
        double points = 0;
        QString last;
        for (int i = 0; i < c.sales; ++i) {
            takeCard(code);
            ASSERT_TRUE(sale.AddGoods(QStringLiteral("A"), QString(), false, 100, c.amount, 1));
            pay();
            points += c.amount / c.perPoint;
            last = sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
        }
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(CurrentSale().fltCardPoints, points);
        hints.clear();
        bool accepted = true;
        switch (c.door) {
        case Door::Sales:
            break;
        case Door::Voucher:
            takeCard(code);
            accepted = ExchangePointsForVoucher(code, code, c.figure);
            EXPECT_EQ(hints.value(0), accepted ? QStringLiteral("兑换成功！")
                                               : QStringLiteral("对不起，您积分点不够，您需要积分%1 才可兑换！").arg(c.figure));
            break;
        case Door::Gift: {
            takeCard(code);
            sale.pickGoods = [&](Dataset &rows) { return rows.locate(QStringLiteral("GoodsCode"), QStringLiteral("GIFT") + code); };
            accepted = sale.ExchangePointsForGift();
            sale.pickGoods = {};
            if (accepted) {
                pay();
                EXPECT_TRUE(hints.isEmpty());
            } else {
                EXPECT_EQ(hints, QStringList{QStringLiteral("积分点不够！")});
            }
            break;
        }
        case Door::Adjustment:
            accepted = AdjustCardPoints(code, points, -c.figure);
            break;
        case Door::Band:
            takeCard(code);
            accepted = CurrentSale().fltCardDiscount == 90;
            EXPECT_EQ(CurrentSale().fltCardDiscount, c.accepted ? 90 : 100);
            break;
        case Door::Return:
            sale.NewSale();
            ClearCurrentSale();
            ASSERT_TRUE(sale.CheckReturnOrder(last)) << hints.join(u'|').toStdString();
            sale.LoadReturnLines(last, 1);
            pay();
            break;
        }
        EXPECT_EQ(accepted, c.accepted);
        if (accepted && c.door != Door::Band)
            points += c.door == Door::Return ? -c.figure / c.perPoint : -c.figure;
        if (c.door != Door::Adjustment)
            EXPECT_EQ(CurrentSale().fltCardPoints, points);
        if (c.offline) {
            EXPECT_EQ(pointsOn(server(), code), 0.0);
            Till().blnNetMode = true;
            EXPECT_GT(UploadLocalData([](const QString &) { return true; }), 0);
        }
        EXPECT_EQ(pointsOn(server(), code), points);
        EXPECT_EQ(pointsOn(local(), code), points);
        ASSERT_FALSE(HasFatalFailure());
    }
}

// Every promotion kind on one piece of its goods (reference price 100) beside an ordinary goods
// of 50, with 促销商品不积分 ticked and unticked, connected and offline: the promotion's goods and
// the lines it adds (gift pieces, a rebate, an add-money line) earn together or not at all, so a
// rebate never takes points off the card; returning the whole sale takes back what it gave.
TEST_P(CardPointsTest, APromotionsOwnLinesEarnWithItsGoodsAndNoSaleTakesPointsOff)
{
    const struct Kind {
        int kind;
        double cxQty, giftQty, addMoney, sprice, discount;
        double goods, added;   // what the promotion's goods line and the lines it adds come to
    } kinds[] = {
        {1, 0, 0, 0, 80, 100, 80, 0},        // special price
        {2, 0, 0, 0, 0, 90, 90, 0},          // fixed discount
        {3, 1, 1, 10, 0, 100, 100, 10},      // buy one, one more for 10
        {4, 100, 10, 0, 0, 100, 100, -10},   // 满100送10
        {5, 100, 90, 0, 0, 100, 90, 0},      // spend 100, 90 percent
        {6, 0, 0, 0, 0, 100, 80, 0},         // the goods' own timed special
        {9, 95, 90, 80, 0, 100, 95, 0},      // one piece at 95 percent
        {10, 100, 20, 0, 0, 100, 100, 20},   // spend 100, 20 more for a gift
    };
    const QDateTime now = GetServerTime();
    sellingPromotions();
    for (Connection *side : {&server(), &local()}) {
        for (const Kind &k : kinds) {
            const QString goods = QStringLiteral("P%1").arg(k.kind);
            QVariantMap special;
            if (k.kind == 6)
                special = {{QStringLiteral("SalesType"), 1}, {QStringLiteral("SalesPrice"), 80},
                           {QStringLiteral("SBeginDate"), now.addDays(-1)}, {QStringLiteral("SEndDate"), now.addDays(1)}};
            addGoods(goods, 100, special, side);
            addPromotion(QStringLiteral("CX%1").arg(k.kind), k.kind, k.cxQty, k.giftQty, k.addMoney, {goods}, QStringLiteral("S01"), k.sprice,
                         k.discount, side);
        }
    }
    int n = 0;
    for (const bool offline : {false, true}) {
        for (const bool specialsEarnNone : {true, false}) {
            for (const Kind &k : kinds) {
                SCOPED_TRACE(QStringLiteral("kind %1, 促销商品不积分 %2, %3").arg(k.kind).arg(specialsEarnNone).arg(offline ? "offline" : "connected").toStdString());
                const QString code = QStringLiteral("M%1").arg(++n);
                const double before = 69;
                for (Connection *side : {&server(), &local()})
                    addCard(code, QStringLiteral("固定折扣"), 100, before, 0, side);
                Options().SPNotDiscount = specialsEarnNone;
                Till().blnNetMode = !offline;
                hints.clear();

                takeCard(code);
                ASSERT_TRUE(sale.AddGoods(QStringLiteral("O")));
                ASSERT_TRUE(sale.AddGoods(QStringLiteral("P%1").arg(k.kind)));
                pay();
                ASSERT_FALSE(HasFatalFailure());
                EXPECT_DOUBLE_EQ(sale.realAmount(), 50 + k.goods + k.added);
                const double earned = 50 + (specialsEarnNone ? 0 : k.goods + k.added);
                EXPECT_DOUBLE_EQ(CurrentSale().fltCardPoints, before + earned);

                // The whole sale taken back, line by line.
                const QString sold = sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
                QList<int> serials;
                for (int r = 0; r < sale.dtsDetail.rowCount(); ++r)
                    serials << line(r, "SerialNo").toInt();
                sale.NewSale();
                ClearCurrentSale();
                ASSERT_TRUE(sale.CheckReturnOrder(sold)) << hints.join(u'|').toStdString();
                for (const int serial : serials)
                    sale.LoadReturnLines(sold, serial);
                pay();
                ASSERT_FALSE(HasFatalFailure());
                EXPECT_DOUBLE_EQ(sale.realAmount(), -(50 + k.goods + k.added));
                EXPECT_DOUBLE_EQ(CurrentSale().fltCardPoints, before);

                if (offline) {
                    EXPECT_EQ(pointsOn(server(), code), before);
                    Till().blnNetMode = true;
                    EXPECT_EQ(UploadLocalData([](const QString &) { return true; }), 2);
                }
                EXPECT_DOUBLE_EQ(pointsOn(server(), code), before);
                EXPECT_DOUBLE_EQ(pointsOn(local(), code), before);
            }
        }
    }
}

// 会员价销售不积分 reaches what a promotion adds as it reaches its goods: member-priced goods of a
// promotion earn nothing with the box ticked, and neither does the rebate or the money added.
TEST_P(CardPointsTest, MemberPricedPromotionGoodsTakeWhatTheyAddedOutOfThePoints)
{
    const struct Kind {
        int kind;
        double cxQty, giftQty, addMoney, added;
    } kinds[] = {{3, 1, 1, 10, 10}, {4, 100, 10, 0, -10}, {10, 100, 20, 0, 20}};
    sellingPromotions();
    for (Connection *side : {&server(), &local()}) {
        for (const Kind &k : kinds) {
            const QString goods = QStringLiteral("P%1").arg(k.kind);
            addGoods(goods, 120, {{QStringLiteral("MemberPrice"), 100}}, side);
            addPromotion(QStringLiteral("CX%1").arg(k.kind), k.kind, k.cxQty, k.giftQty, k.addMoney, {goods}, QStringLiteral("S01"), 0, 100, side);
        }
    }
    Options().SPNotDiscount = false;
    int n = 0;
    for (const bool offline : {false, true}) {
        for (const bool memberPricesEarnNone : {true, false}) {
            for (const Kind &k : kinds) {
                SCOPED_TRACE(QStringLiteral("kind %1, 会员价销售不积分 %2, %3").arg(k.kind).arg(memberPricesEarnNone).arg(offline ? "offline" : "connected").toStdString());
                const QString code = QStringLiteral("V%1").arg(++n);
                for (Connection *side : {&server(), &local()})
                    addCard(code, QStringLiteral("会员价消费"), 100, 0, 0, side);
                Options().VIPNotDiscount = memberPricesEarnNone;
                Till().blnNetMode = !offline;
                takeCard(code);
                ASSERT_TRUE(sale.AddGoods(QStringLiteral("O")));
                ASSERT_TRUE(sale.AddGoods(QStringLiteral("P%1").arg(k.kind)));
                pay();
                ASSERT_FALSE(HasFatalFailure());
                EXPECT_DOUBLE_EQ(sale.realAmount(), 150 + k.added);
                const double earned = 50 + (memberPricesEarnNone ? 0 : 100 + k.added);
                EXPECT_DOUBLE_EQ(CurrentSale().fltCardPoints, earned);
                if (offline) {
                    Till().blnNetMode = true;
                    EXPECT_EQ(UploadLocalData([](const QString &) { return true; }), 1);
                }
                EXPECT_DOUBLE_EQ(pointsOn(server(), code), earned);
            }
        }
    }
}

// The round-off at checkout lowers what a sale earns points on, never below nothing; a return's
// round-off never makes it give points.
TEST(SalePointsBase, TheRoundOffNeverTurnsASaleIntoALoss)
{
    const struct {
        double amount, real, noPoint, base;
    } cases[] = {
        {100, 99.5, 100, 0},     // every line earns none, rounded down
        {100, 99.5, 40, 59.5},   // the round-off comes off the points
        {-100, -99.5, -100, 0},  // a return of lines that earned none
        {-100, -99.5, 0, -99.5},
        {50, 50, 150, -100},     // an exchange: the line taken back earned, the new one earns none
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(PointsBaseOfSale(c.amount, c.real, c.noPoint), c.base) << c.amount << ' ' << c.real << ' ' << c.noPoint;
}

TAVRO_INSTANTIATE_ENGINES(CardPointsTest);

} // namespace
} // namespace tavro::test
