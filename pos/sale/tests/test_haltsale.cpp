// Suspended sales: put aside in the till's file and taken up again under their own number, with
// their assistant and card.
#include "saletest.h"

#include "tavro/pos/haltsale.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::pos;

namespace tavro::test {
namespace {

class HaltSaleTest : public SaleTest {};

TEST_P(HaltSaleTest, SuspendThreeLinesAndResumeThemUnderTheirNumber)
{
    addGoods(QStringLiteral("A"), 10);
    addGoods(QStringLiteral("B"), 20, {{QStringLiteral("MemberPrice"), 15}});
    addGoods(QStringLiteral("C"), 30);
    // The till's downloaded copy names the resumed lines.
    for (const char *g : {"A", "B", "C"})
        addGoods(QString::fromLatin1(g), 0, {}, &local());
    addCard(QStringLiteral("V1"), QStringLiteral("会员价消费"), 0, 500);
    server().exec(QStringLiteral("INSERT INTO JBEmployee (EmployeeNo, EmployeeCode, EmployeeName) VALUES ('E1', 'e1', '导购甲')"));
    local().exec(QStringLiteral("INSERT INTO JBEmployee (EmployeeNo, EmployeeCode, EmployeeName) VALUES ('E1', 'e1', '导购甲')"));
    attachCard(QStringLiteral("V1"), QStringLiteral("会员价消费"), 100, 1);
    sale.dtsMain.setValue(0, QStringLiteral("EmployeeNo"), QStringLiteral("E1"));
    // A is scanned by one of its barcodes: the resumed line shows that barcode again.
    server().exec(QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) VALUES ('A', '6900A', '001', '001')"));
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("6900A")));
    ASSERT_EQ(line(0, "BarCode").toString(), QStringLiteral("6900A"));
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("B")));
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("C"), QString(), true));   // a gift for 30 points
    CurrentSale().fltGiftPointsUsed = 30;
    sale.SetQuantity(0, 2);
    const QString suspended = sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
    ASSERT_TRUE(SaveHaltSale(sale));
    EXPECT_TRUE(HasHaltSales());

    // Closing the picker leaves the new sale as it was.
    sale.NewSale();
    const QString drawn = sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
    EXPECT_FALSE(ResumeHaltSale(sale, [](const Dataset &, QString &) { return false; }));
    EXPECT_EQ(sale.intSerialNo, 1);
    EXPECT_EQ(sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString(), drawn);
    EXPECT_TRUE(sale.dtsDetail.isEmpty());

    QStringList offered;
    ASSERT_TRUE(ResumeHaltSale(sale, [&](const Dataset &list, QString &no) {
        for (int r = 0; r < list.rowCount(); ++r)
            offered << list.value(r, QStringLiteral("OrderNo")).toString();
        no = offered.first();
        return true;
    }));
    EXPECT_EQ(offered, QStringList{suspended});
    EXPECT_EQ(sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString(), suspended);
    ASSERT_EQ(sale.dtsDetail.rowCount(), 3);
    const struct {
        const char *goods;
        int serial;
        double qty, price;
        int flag;
        const char *name;
    } lines[] = {{"A", 1, 2, 10, 0, "货A"}, {"B", 2, 1, 15, 2, "货B【会员价】"}, {"C", 3, 1, 0, 11, "货C【礼品】"}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(line(r, "GoodsNo").toString(), QString::fromLatin1(lines[r].goods));
        EXPECT_EQ(line(r, "SerialNo").toInt(), lines[r].serial);
        EXPECT_DOUBLE_EQ(line(r, "Quantity").toDouble(), lines[r].qty);
        EXPECT_DOUBLE_EQ(line(r, "Price").toDouble(), lines[r].price);
        EXPECT_EQ(line(r, "PriceFlag").toInt(), lines[r].flag);
        EXPECT_EQ(line(r, "GoodsNAme").toString(), QString::fromUtf8(lines[r].name));
        EXPECT_EQ(line(r, "OrderNo").toString(), suspended);
    }
    EXPECT_EQ(line(0, "BarCode").toString(), QStringLiteral("6900A"));
    EXPECT_EQ(sale.intSerialNo, 4);
    const SaleValues &sv = CurrentSale();
    EXPECT_EQ(sv.strEmployeeName, QStringLiteral("导购甲"));
    EXPECT_EQ(sv.strCardCode, QStringLiteral("V1"));
    EXPECT_EQ(sv.intDiscountMode, 2);
    EXPECT_DOUBLE_EQ(sv.fltCardDiscount, 100);
    EXPECT_DOUBLE_EQ(sv.fltCardPoints, 500);
    EXPECT_DOUBLE_EQ(sv.fltGiftPointsUsed, 30);
    EXPECT_FALSE(HasHaltSales());
    EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTHalSaleOrderDetail")).toInt(), 0);
}

// A gift the card did not pay for (one the cashier gave, a promotion's) costs it no points when
// the suspended sale is resumed: the sale spends again only the points it had spent.
TEST_P(HaltSaleTest, AResumedSaleSpendsOnlyThePointsItHadSpentOnGifts)
{
    addGoods(QStringLiteral("C"), 30);
    addGoods(QStringLiteral("C"), 0, {}, &local());
    addCard(QStringLiteral("V2"), QStringLiteral("积分兑换礼品"), 0, 500);
    attachCard(QStringLiteral("V2"), QStringLiteral("积分兑换礼品"), 100, 1);
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("C"), QString(), true));
    ASSERT_TRUE(SaveHaltSale(sale));
    sale.NewSale();
    ASSERT_TRUE(ResumeHaltSale(sale, [](const Dataset &list, QString &no) {
        no = list.value(0, QStringLiteral("OrderNo")).toString();
        return true;
    }));
    EXPECT_EQ(line(0, "PriceFlag").toInt(), 11);
    EXPECT_EQ(CurrentSale().strCardCode, QStringLiteral("V2"));
    EXPECT_DOUBLE_EQ(CurrentSale().fltGiftPointsUsed, 0);
}

TEST_P(HaltSaleTest, AFailedSuspendOrResumeKeepsTheSaleInOnePlace)
{
    addGoods(QStringLiteral("A"), 10);
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("A")));
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("A"), QString(), false, 100, 7));
    // The second line's insert fails: nothing is stored.
    local().failStatementAt(3);
    EXPECT_FALSE(SaveHaltSale(sale));
    local().failStatementAt(0);
    EXPECT_TRUE(hints.last().startsWith(QStringLiteral("挂单失败！原因：")));
    EXPECT_FALSE(HasHaltSales());
    EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTHalSaleOrderDetail")).toInt(), 0);

    ASSERT_TRUE(SaveHaltSale(sale));
    sale.NewSale();
    // The stored copy cannot be removed: the sale stays suspended and the open sale stays empty.
    local().failStatementAt(4);
    EXPECT_FALSE(ResumeHaltSale(sale, [](const Dataset &list, QString &no) { no = list.text(QStringLiteral("OrderNo")); return true; }));
    local().failStatementAt(0);
    EXPECT_TRUE(sale.dtsDetail.isEmpty());
    EXPECT_TRUE(HasHaltSales());
    EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTHalSaleOrderDetail")).toInt(), 2);
    EXPECT_TRUE(ClearHaltSales());
    EXPECT_FALSE(HasHaltSales());
}

TAVRO_INSTANTIATE_ENGINES(HaltSaleTest);

} // namespace
} // namespace tavro::test
