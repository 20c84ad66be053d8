// Returns against an earlier sale: the assistant and card checks, and the return line copied at
// the earlier price and discount.
#include "saletest.h"

#include "tavro/pos/salesave.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::pos;

namespace tavro::test {
namespace {

class ReturnTest : public SaleTest {
protected:
    // An earlier sale of two A at 10 less 10 %, with assistant E1 and card V1; its number.
    QString earlierSale()
    {
        addGoods(QStringLiteral("A"), 10);
        addCard(QStringLiteral("V1"), QStringLiteral("累计积分折扣"), 0, 1500, 80);
        server().exec(QStringLiteral("INSERT INTO QTCardDiscount (IntegralNo, DownAmount, UpAmount, Discount) VALUES ('1', 1000, 4999, 90)"));
        server().exec(QStringLiteral("INSERT INTO JBEmployee (EmployeeNo, EmployeeCode, EmployeeName) VALUES ('E1', 'e1', '导购甲')"));
        attachCard(QStringLiteral("V1"), QStringLiteral("累计积分折扣"), 90, 1);
        sale.dtsMain.setValue(0, QStringLiteral("EmployeeNo"), QStringLiteral("E1"));
        EXPECT_TRUE(sale.AddGoods(QStringLiteral("A"), QString(), false, 90, 0, 2));
        sale.RecalcSaleTotals();
        sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), sale.realAmount());
        EXPECT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
        const QString number = sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
        sale.NewSale();
        return number;
    }
};

TEST_P(ReturnTest, AReturnTakesTheEarlierPriceAssistantAndCard)
{
    const QString number = earlierSale();
    ASSERT_TRUE(sale.CheckReturnOrder(number));
    sale.LoadReturnLines(number, 1);
    ASSERT_EQ(sale.dtsDetail.rowCount(), 1);
    EXPECT_DOUBLE_EQ(line(0, "Quantity").toDouble(), -2);
    EXPECT_DOUBLE_EQ(line(0, "Price").toDouble(), 10);
    EXPECT_DOUBLE_EQ(line(0, "Discount").toDouble(), 90);
    EXPECT_DOUBLE_EQ(line(0, "Amount").toDouble(), -18);
    EXPECT_DOUBLE_EQ(line(0, "CKAmount").toDouble(), -10);
    EXPECT_EQ(line(0, "Memo").toString(), QStringLiteral("退：") + number);
    EXPECT_EQ(line(0, "OrderNo").toString(), sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString());
    EXPECT_EQ(line(0, "SerialNo").toInt(), 1);
    const SaleValues &sv = CurrentSale();
    EXPECT_EQ(sv.strEmployeeName, QStringLiteral("导购甲"));
    EXPECT_EQ(sale.dtsMain.value(0, QStringLiteral("EmployeeNo")).toString(), QStringLiteral("E1"));
    EXPECT_EQ(sv.strCardCode, QStringLiteral("V1"));
    EXPECT_DOUBLE_EQ(sv.fltCardDiscount, 90);
    EXPECT_DOUBLE_EQ(sv.fltCardBalance, 80);
    // The card is not written into the header by the check.
    EXPECT_TRUE(sale.dtsMain.value(0, QStringLiteral("CardCode")).toString().isEmpty());
    // The same earlier line can be returned again.
    sale.LoadReturnLines(number, 1);
    EXPECT_EQ(sale.dtsDetail.rowCount(), 2);
    sale.RecalcSaleTotals();
    EXPECT_DOUBLE_EQ(sale.realAmount(), -36);
}

TEST_P(ReturnTest, ReturnsFromAnotherAssistantOrCardAreRefused)
{
    const QString number = earlierSale();
    addCard(QStringLiteral("V2"), QStringLiteral("固定折扣"), 95);
    checkBooksThenOwnRows("the case stops and deletes a card by hand");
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
        hints.clear();
        const int lines = sale.dtsDetail.rowCount();
        EXPECT_FALSE(sale.CheckReturnOrder(number)) << c.name;
        EXPECT_EQ(hints, QStringList{QString::fromUtf8(c.hint)}) << c.name;
        EXPECT_EQ(sale.dtsDetail.rowCount(), lines);
    }
}

TAVRO_INSTANTIATE_ENGINES(ReturnTest);

} // namespace
} // namespace tavro::test
