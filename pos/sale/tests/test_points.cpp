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

TAVRO_INSTANTIATE_ENGINES(CardPointsTest);

} // namespace
} // namespace tavro::test
