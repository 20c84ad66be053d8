// Returns against an earlier sale: the assistant and card checks, and the return line copied at
// the earlier price and discount.
#include "saletest.h"

#include "tavro/pos/posdata.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/tillconfig.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::pos;

namespace tavro::test {
namespace {

// Supplies a finished sale for the tests that need one. The sale is saved through the same engine
// object that later holds the return, so the order number is the only link a test keeps to it.
class ReturnTest : public SaleTest {
protected:
    // An earlier sale of two A at 10 less 10 %, with assistant E1 and card V1; its number.
    QString earlierSale()
    {
        addGoods(QStringLiteral("A"), 10);
        // The card has no discount of its own (0) but 1500 points, which fall in the band 1000 to
        // 4999 inserted below. That band gives 90, the same discount attachCard is handed.
        addCard(QStringLiteral("V1"), QStringLiteral("累计积分折扣"), 0, 1500, 80);
        server().exec(QStringLiteral("INSERT INTO QTCardDiscount (IntegralNo, DownAmount, UpAmount, Discount) VALUES ('1', 1000, 4999, 90)"));
        server().exec(QStringLiteral("INSERT INTO JBEmployee (EmployeeNo, EmployeeCode, EmployeeName) VALUES ('E1', 'e1', '导购甲')"));
        attachCard(QStringLiteral("V1"), QStringLiteral("累计积分折扣"), 90, 1);
        sale.dtsMain.setValue(0, QStringLiteral("EmployeeNo"), QStringLiteral("E1"));
        EXPECT_TRUE(sale.AddGoods(QStringLiteral("A"), QString(), false, 90, 0, 2));
        // The totals must be current before the cash is set from them: 2 x 10 at 90 % makes 18, so
        // the order is saved as fully paid.
        sale.RecalcSaleTotals();
        sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), sale.realAmount());
        EXPECT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
        // Read before NewSale, because the header row then belongs to the next order.
        const QString number = sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
        sale.NewSale();
        return number;
    }
};

TEST_P(ReturnTest, AReturnTakesTheEarlierPriceAssistantAndCard)
{
    const QString number = earlierSale();
    ASSERT_TRUE(sale.CheckReturnOrder(number));
    // The second argument is the serial number of the earlier line, not a quantity; the whole line
    // comes back with its sign turned.
    sale.LoadReturnLines(number, 1);
    ASSERT_EQ(sale.dtsDetail.rowCount(), 1);
    EXPECT_DOUBLE_EQ(line(0, "Quantity").toDouble(), -2);
    EXPECT_DOUBLE_EQ(line(0, "Price").toDouble(), 10);
    EXPECT_DOUBLE_EQ(line(0, "Discount").toDouble(), 90);
    // The amount follows from the copied values: -2 x 10 at 90 % is -18. The cost amount below
    // turns its sign too and ignores the discount: -10 for -2 pieces, 5 a piece.
    EXPECT_DOUBLE_EQ(line(0, "Amount").toDouble(), -18);
    EXPECT_DOUBLE_EQ(line(0, "CKAmount").toDouble(), -10);
    EXPECT_EQ(line(0, "Memo").toString(), QStringLiteral("退：") + number);
    // The copied line must carry the new order's number and a serial number counted from 1; the
    // earlier order survives only in the memo.
    EXPECT_EQ(line(0, "OrderNo").toString(), sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString());
    EXPECT_EQ(line(0, "SerialNo").toInt(), 1);
    const SaleValues &sv = CurrentSale();
    EXPECT_EQ(sv.strEmployeeName, QStringLiteral("导购甲"));
    EXPECT_EQ(sale.dtsMain.value(0, QStringLiteral("EmployeeNo")).toString(), QStringLiteral("E1"));
    EXPECT_EQ(sv.strCardCode, QStringLiteral("V1"));
    EXPECT_DOUBLE_EQ(sv.fltCardDiscount, 90);
    EXPECT_DOUBLE_EQ(sv.fltCardBalance, 80);
    // The return carries the card.
    EXPECT_EQ(sale.dtsMain.value(0, QStringLiteral("CardCode")).toString(), QStringLiteral("V1"));
    // The same earlier line can be returned again.
    sale.LoadReturnLines(number, 1);
    // A second load of the same line is appended and not merged, so the total doubles from -18 to
    // -36.
    EXPECT_EQ(sale.dtsDetail.rowCount(), 2);
    sale.RecalcSaleTotals();
    EXPECT_DOUBLE_EQ(sale.realAmount(), -36);
}

TEST_P(ReturnTest, ReturnsFromAnotherAssistantOrCardAreRefused)
{
    const QString number = earlierSale();
    addCard(QStringLiteral("V2"), QStringLiteral("固定折扣"), 95);
    checkBooksThenOwnRows("the case stops and deletes a card by hand");
    // The order of the cases matters. The last two change the card's row for good: V1 is first
    // stopped, then deleted, and the cases before them need it intact. The final case therefore
    // also shows that a missing card gets its own hint.
    const struct {
        const char *name;
        std::function<void()> arrange;
        const char *hint;
    } cases[] = {
        {"line without assistant", [&] { ASSERT_TRUE(sale.AddGoods(QStringLiteral("A"))); }, "退货的导购员不是同一个人"},
        {"another card", [&] { attachCard(QStringLiteral("V2"), QStringLiteral("固定折扣"), 95, 1); }, "该单不是您所选会员卡消费的单，请重新选择！"},
        {"card stopped", [&] { server().exec(QStringLiteral("UPDATE QTCards SET StopFlag=1 WHERE CardsCode='V1'")); }, "对不起，您的卡号已经被停止使用了！"},
        {"card gone", [&] { server().exec(QStringLiteral("DELETE FROM QTCards WHERE CardsCode='V1'")); }, "你选择的但对应会员卡号不存在！"},
    };
    for (const auto &c : cases) {
        sale.NewSale();
        c.arrange();
        // Cleared after the arrangement, so that the comparison below sees just what the check
        // itself reports: exactly one hint for each case.
        hints.clear();
        // One line in the first case and none in the others; a refused check must leave that
        // number as it was.
        const int lines = sale.dtsDetail.rowCount();
        EXPECT_FALSE(sale.CheckReturnOrder(number)) << c.name;
        EXPECT_EQ(hints, QStringList{QString::fromUtf8(c.hint)}) << c.name;
        EXPECT_EQ(sale.dtsDetail.rowCount(), lines);
    }
}

// A return from a card's sale carries the card: the points the sale earned go back, and the stored
// value the card paid goes back onto it (the rest in cash), never more than it paid; an offline
// return is booked so on the server when it is uploaded.
TEST_P(ReturnTest, AReturnFromACardsSaleTakesBackItsPointsAndTheStoredValueItPaid)
{
    addGoods(QStringLiteral("A"), 10);
    addGoods(QStringLiteral("B"), 10);
    // The offline case adds its goods while the till works on the local database, so the same two
    // goods must exist there as well.
    local().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, SRefPrice, CSOptions) VALUES ('A', 'A', 'a', 10, 0), ('B', 'B', 'b', 10, 0)"));
    struct Case {
        const char *name;
        int kind;
        double cardPaid;
        bool offline;
        double cardBack[3]; // by the returns of line 1, line 2 and line 1 again
    };
    const Case cases[] = {
        {"member card, paid in cash", 1, 0, false, {0, 0, 0}},
        {"stored value paid it all", 2, 20, false, {10, 10, 0}},
        {"stored value paid half", 2, 10, false, {10, 0, 0}},
        {"stored value paid it all, offline", 2, 20, true, {10, 10, 0}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new card for each case, so the points start at 100 and the balance at 50 and the sums
        // at the end need no carry-over.
        const QString code = QStringLiteral("K%1").arg(++n);
        for (Connection *side : {&server(), &local()}) {
            addCard(code, QStringLiteral("固定折扣"), 100, 100, 50, side);
            side->exec(QStringLiteral("UPDATE QTCards SET CardType=? WHERE CardsCode=?"), Params{c.kind == 2 ? QStringLiteral("储值卡") : QStringLiteral("会员卡"), code});
        }
        Till().blnNetMode = !c.offline;
        // The database in which this case's orders are looked up after saving: the server when
        // connected, the local one when offline.
        Connection &work = connectionFor(!c.offline);
        sale.NewSale();
        ClearCurrentSale();
        attachCard(code, QStringLiteral("固定折扣"), 100, c.kind);
        ASSERT_TRUE(sale.AddGoods(QStringLiteral("A")));
        ASSERT_TRUE(sale.AddGoods(QStringLiteral("B")));
        sale.RecalcSaleTotals();
        ASSERT_DOUBLE_EQ(sale.realAmount(), 20);
        sale.dtsMain.setValue(0, QStringLiteral("CardAmount"), c.cardPaid);
        sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), 20 - c.cardPaid);
        ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true)) << hints.join(u'\n').toStdString();
        const QString number = sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
        const int lines[] = {1, 2, 1};
        for (int i = 0; i < 3; ++i) {
            sale.NewSale();
            // Clears the card attached for the sale, so the card code found on the saved return
            // has to come from the earlier order.
            ClearCurrentSale();
            ASSERT_TRUE(sale.CheckReturnOrder(number)) << hints.join(u'\n').toStdString();
            sale.LoadReturnLines(number, lines[i]);
            sale.RecalcSaleTotals();
            ASSERT_DOUBLE_EQ(sale.realAmount(), -10);
            // Checkout pays a return back in cash.
            sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), -10.0);
            // The header goes in with the full -10 as cash. What is stored is split: where the
            // card gets 10 back, the order holds CardAmount -10 and CashAmount 0.
            ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true)) << hints.join(u'\n').toStdString();
            const Dataset saved = work.query(QStringLiteral("SELECT CardCode, CardAmount, CashAmount FROM QTSaleOrder WHERE OrderNo=?"),
                                             Params{sale.dtsMain.value(0, QStringLiteral("OrderNo"))});
            EXPECT_EQ(saved.text(QStringLiteral("CardCode")), code) << "return " << i;
            EXPECT_DOUBLE_EQ(saved.toDouble(QStringLiteral("CardAmount")), -c.cardBack[i]) << "return " << i;
            EXPECT_DOUBLE_EQ(saved.toDouble(QStringLiteral("CashAmount")), -10 + c.cardBack[i]) << "return " << i;
        }
        if (c.offline) {
            Till().blnNetMode = true;
            // One sale and three returns were saved offline, hence 4. The till must be back in net
            // mode before the upload, and the server's card is read only after it.
            EXPECT_EQ(UploadLocalData([](const QString &) { return true; }), 4);
        }
        const Dataset card = server().query(QStringLiteral("SELECT PointTotal, Amount FROM QTCards WHERE CardsCode=?"), Params{code});
        EXPECT_DOUBLE_EQ(card.toDouble(QStringLiteral("PointTotal")), 100 + 20 - 30);
        // The balance ends at 50 in each case here, for example 50 - 20 + 10 + 10 + 0, since the
        // returns together give back exactly what the card paid.
        EXPECT_DOUBLE_EQ(card.toDouble(QStringLiteral("Amount")), 50 - c.cardPaid + c.cardBack[0] + c.cardBack[1] + c.cardBack[2]);
    }
}

TAVRO_INSTANTIATE_ENGINES(ReturnTest);

} // namespace
} // namespace tavro::test
