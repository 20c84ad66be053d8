#include "retailfixture.h"
#include "openingstock.h"

#include "dayclose/dayclose.h"
#include "tavro/retail/retailclose.h"

#include "tavro/core/billno.h"
#include "tavro/core/useaccount.h"
#include "tavro/database/accountdb.h"
#include "tavro/database/stock.h"
#include "tavro/documentforms/loginsession.h"
#include "tavro/documents/document.h"
#include "tavro/test/booksbalance.h"
#include "tavro/platform/numbertext.h"
#include "tavro/platform/procedures.h"

#include "tavro/test/booksbalance.h"

#include <gtest/gtest.h>
#include <QProgressBar>
#include <QPushButton>

using namespace tavro;
using namespace tavro::retailtest;

namespace {

// Two days of one shop's store: sales with returns, a promotion rebate line ("ZS001"), two
// assistants and sales without one; one sale carries another program's mark and stays open.
class DayCloseTest : public RetailFixture {
protected:
    void SetUp() override
    {
        RetailFixture::SetUp();
        if (IsSkipped())
            return;
        core::Login().AccMinusStorage = true;
        exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('K1','001','天河店仓')");
        exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, StoreFlag) VALUES (?,?,?,?,1)",
             {{"G1", "SP01", "衬衫", 30}, {"G2", "SP02", "袜子", 5}, {"ZS", "ZS001", "优惠返利(买送)", 0}});
        exec("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES (?,?,?)", {{"C1", "01", "红"}});
        exec("INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES (?,?,?)", {{"S1", "01", "S"}, {"S2", "02", "M"}});
        coretest::approveOpeningStock(db(), QStringLiteral("K1"),
                                      {{QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("S1"), 5},
                                       {QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("S2"), 5},
                                       {QStringLiteral("G2"), QStringLiteral("001"), QStringLiteral("001"), 20}});
        // Taken in cash: RealAmount is the amount less the round-off.
        exec("INSERT INTO QTSaleOrder (OrderNo, OrderDate, StoreNo, ShopNo, EmployeeNo, Amount, AdjustAmount, RealAmount, CashAmount, TotalFlag, Memo) "
             "VALUES (?,?,'K1','P1',?,?,?,?,?,?,?)",
             {{"S1", "2026-12-10 10:00:00", "E1", 100, 0.5, 99.5, 99.5, 0, ""},
              {"S2", "2026-12-10 15:00:00", "E1", 70, 0.3, 69.7, 69.7, QVariant(), QVariant()},
              {"S3", "2026-12-10 16:00:00", QVariant(), 24, 0, 24, 24, 0, ""},
              {"S4", "2026-12-10 17:00:00", "E1", 10, 9, 1, 1, 0, "X"},
              {"S5", "2026-12-11 11:00:00", "E2", 20, QVariant(), 20, 20, 0, ""}});
        exec("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, Discount, Amount, CKAmount, Memo) "
             "VALUES (?,?,?,?,?,?,?,?,?,?,?)",
             {{"S1", 1, "G1", "C1", "S1", 2, 90, 90, 180, 60, QVariant()},
              {"S1", 2, "G2", "001", "001", 1, 10, QVariant(), 10, 5, QVariant()},
              {"S1", 3, "G1", "C1", "S2", -1, 90, 90, -90, -30, QVariant()},
              {"S2", 1, "G1", "C1", "S2", 1, 90, 90, 90, 30, QVariant()},
              {"S2", 2, "ZS", "001", "001", 1, -20, 100, -20, 0, "买满送"},
              {"S3", 1, "G2", "001", "001", 3, 8, 80, 24, 15, QVariant()},
              {"S4", 1, "G2", "001", "001", 1, 10, 100, 10, 5, QVariant()},
              {"S5", 1, "G2", "001", "001", 2, 10, 100, 20, 10, QVariant()}});
    }

    retail::DayCloseOptions options() const
    {
        retail::DayCloseOptions o;
        o.numbering = core::LoginBillNumbering();
        o.checkMan = QStringLiteral("张三");
        o.allowNegative = core::Login().AccMinusStorage;
        return o;
    }

    // The tables a close may write.
    QStringList snapshot()
    {
        return RetailFixture::snapshot({"QTSaleOrder", "QTSaleOrderDetail", "CKXSCheck", "CKXSCheckDetail", "CKXSCheckDetailCS", "XSReceive",
                                        "XSReceiveDetail", "CKCurrStore", "CKCurrStoreCS", "JBAccountDetail", "JBClient", "JBBill", "JBGoods"});
    }
};

// The postings of the fixture's sales, computed by hand: per sign x day x store x assistant one
// delivery with its receipt, stock out for sales and back in for returns, the account raised by
// what was taken net of the write-offs.
TEST_P(DayCloseTest, PostsEachGroupOnceAsComputedByHand)
{
    const retail::DayCloseResult r = retail::RunRetailDayClose(db(), options());
    EXPECT_FALSE(r.nothingOpen);
    EXPECT_EQ(r.deliveries, 4);
    struct Delivery {
        const char *day, *employee;
        int inOut;
        double amount, adjust, ckAmount;
        int lines;
    };
    const Delivery expected[] = {
        {"2026-12-10", "", 1, 24, 0, 15, 1},         // no assistant
        {"2026-12-10", "E1", 1, 260, 0.8, 95, 3},    // G1 3 x 30 + G2 1 x 5 + rebate line
        {"2026-12-11", "E2", 1, 20, 0, 10, 1},
        {"2026-12-10", "E1", 2, 90, 0, 30, 1},       // the return: positive quantities
    };
    const Dataset docs = db().query(QStringLiteral("SELECT a.*, (SELECT COUNT(*) FROM CKXSCheckDetail d WHERE d.OrderNo=a.OrderNo) AS Lines, "
                                                   "r.Amount AS RAmount, r.AdjustAmount AS RAdjust, x.NowCollated, x.PayOrderNo FROM CKXSCheck a "
                                                   "JOIN XSReceiveDetail x ON x.PayOrderNo=a.OrderNo JOIN XSReceive r ON r.OrderNo=x.OrderNo "
                                                   "ORDER BY a.OrderNo"));
    ASSERT_EQ(docs.rowCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Delivery &e = expected[i];
        EXPECT_EQ(docs.value(i, QStringLiteral("OrderDate")).toDateTime().date().toString(QStringLiteral("yyyy-MM-dd")), QLatin1String(e.day));
        EXPECT_EQ(docs.value(i, QStringLiteral("EmployeeNo")).toString(), QLatin1String(e.employee));
        EXPECT_EQ(docs.value(i, QStringLiteral("InOutTypeNo")).toInt(), e.inOut);
        EXPECT_EQ(docs.value(i, QStringLiteral("ClientNo")).toString(), QStringLiteral("0"));
        EXPECT_EQ(docs.value(i, QStringLiteral("CheckFlag")).toInt(), 1);
        EXPECT_NEAR(docs.value(i, QStringLiteral("Amount")).toDouble(), e.amount, 1e-9);
        // the goods' value on the header as on its lines (no tax at the tills)
        EXPECT_NEAR(docs.value(i, QStringLiteral("SaleAmount")).toDouble(), e.amount, 1e-9);
        EXPECT_NEAR(docs.value(i, QStringLiteral("TaxAmount")).toDouble(), 0, 1e-9);
        EXPECT_NEAR(docs.value(i, QStringLiteral("AdjustAmount")).toDouble(), e.adjust, 1e-9);
        const double sign = e.inOut == 1 ? 1 : -1;
        // Settled as the receipt line collates it: a return's negative.
        EXPECT_NEAR(docs.value(i, QStringLiteral("PayAmount")).toDouble(), sign * e.amount - e.adjust, 1e-9);
        EXPECT_NEAR(docs.value(i, QStringLiteral("PayAmount")).toDouble(), docs.value(i, QStringLiteral("NowCollated")).toDouble(), 1e-9);
        EXPECT_NEAR(docs.value(i, QStringLiteral("CKAmount")).toDouble(), e.ckAmount, 1e-9);
        EXPECT_EQ(docs.value(i, QStringLiteral("Lines")).toInt(), e.lines);
        EXPECT_NEAR(docs.value(i, QStringLiteral("RAmount")).toDouble(), sign * e.amount, 1e-9);
        EXPECT_NEAR(docs.value(i, QStringLiteral("NowCollated")).toDouble(), sign * (e.amount - e.adjust), 1e-9);
    }
    // The sold shirts: one line of 3 at the list price 100 with their colour x size rows.
    const Dataset shirt = db().query(QStringLiteral("SELECT d.*, (SELECT SUM(c.Quantity) FROM CKXSCheckDetailCS c WHERE c.OrderNo=d.OrderNo "
                                                    "AND c.SerialNo=d.SerialNo) AS CSQty FROM CKXSCheckDetail d JOIN CKXSCheck a ON a.OrderNo=d.OrderNo "
                                                    "WHERE a.InOutTypeNo=1 AND d.GoodsNo='G1'"));
    ASSERT_EQ(shirt.rowCount(), 1);
    EXPECT_DOUBLE_EQ(shirt.value(0, QStringLiteral("Quantity")).toDouble(), 3);
    EXPECT_DOUBLE_EQ(shirt.value(0, QStringLiteral("CSQty")).toDouble(), 3);
    EXPECT_DOUBLE_EQ(shirt.value(0, QStringLiteral("OrigPrice")).toDouble(), 100);
    EXPECT_DOUBLE_EQ(shirt.value(0, QStringLiteral("CKPrice")).toDouble(), 30);

    const auto stock = [&](const char *sql) { return num(QString::fromLatin1(sql)); };
    EXPECT_DOUBLE_EQ(stock("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G1'"), 8);
    EXPECT_DOUBLE_EQ(stock("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G2'"), 14);
    EXPECT_DOUBLE_EQ(stock("SELECT Quantity FROM CKCurrStoreCS WHERE GoodsNo='G1' AND SizeNo='S1'"), 3);
    EXPECT_DOUBLE_EQ(stock("SELECT Quantity FROM CKCurrStoreCS WHERE GoodsNo='G1' AND SizeNo='S2'"), 5);
    EXPECT_NEAR(stock("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='003'"), 24 + 259.2 + 20 - 90, 1e-9);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ClientName FROM JBClient WHERE ClientNo='0'")).toString(), QStringLiteral("零售顾客"));
    EXPECT_EQ(stock("SELECT COUNT(*) FROM QTSaleOrder WHERE TotalFlag=1 AND Memo=''"), 4);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Memo FROM QTSaleOrder WHERE OrderNo='S4'")).toString(), QStringLiteral("X"));

    EXPECT_BOOKS_BALANCE(db());

    // Run again: the sale marked by another program stays open, nothing is posted twice.
    const QStringList before = snapshot();
    const retail::DayCloseResult again = retail::RunRetailDayClose(db(), options());
    EXPECT_FALSE(again.nothingOpen);
    EXPECT_EQ(again.deliveries, 0);
    EXPECT_EQ(snapshot(), before);
}

// The write-off is the tills' signed amount - money taken, booked once per day, store and
// assistant: on a day with returns only, and on a sale rounded up, the deliveries, the receipts
// and the retail account all carry the money that changed hands.
TEST_P(DayCloseTest, WriteOffsAgreeInDeliveriesReceiptsAndTheAccount)
{
    exec("DELETE FROM QTSaleOrderDetail");
    exec("DELETE FROM QTSaleOrder");
    exec("INSERT INTO QTSaleOrder (OrderNo, OrderDate, StoreNo, ShopNo, EmployeeNo, Amount, RealAmount, CashAmount, AdjustAmount, TotalFlag, Memo) "
         "VALUES (?,?,'K1','P1',?,?,?,?,?,0,'')",
         {{"R1", "2026-12-12 10:00:00", "E3", -10.3, -10, -10, -0.3}, {"U1", "2026-12-12 11:00:00", "E4", 9.96, 10, 10, -0.04},
          {"D1", "2026-12-12 12:00:00", "E5", 20.5, 20, 20, 0.5}, {"D2", "2026-12-12 13:00:00", "E5", -5.2, -5.2, -5.2, 0}});
    exec("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, Discount, Amount, CKAmount) "
         "VALUES (?,1,'G2','001','001',?,?,100,?,?)",
         {{"R1", -1, 10.3, -10.3, -5}, {"U1", 1, 9.96, 9.96, 5}, {"D1", 2, 10.25, 20.5, 10}, {"D2", -1, 5.2, -5.2, -5}});
    retail::RunRetailDayClose(db(), options());
    struct Expect {
        const char *employee;
        int inOut;
        double amount, adjust, pay, collated;
    };
    const Expect expected[] = {
        {"E3", 2, 10.3, -0.3, -10, -10},   // paid back 10 for 10.3
        {"E4", 1, 9.96, -0.04, 10, 10},    // took 10 for 9.96
        {"E5", 1, 20.5, 0.5, 20, 20},      // the day's write-off goes with its sales
        {"E5", 2, 5.2, 0, -5.2, -5.2},
    };
    for (const Expect &e : expected) {
        SCOPED_TRACE(testing::Message() << e.employee << " " << e.inOut);
        const Dataset d = db().query(QStringLiteral("SELECT a.Amount, a.AdjustAmount, a.PayAmount, x.NowCollated, x.Adjust, x.Amount AS XAmount, "
                                                    "r.Amount AS RAmount, r.AdjustAmount AS RAdjust FROM CKXSCheck a "
                                                    "JOIN XSReceiveDetail x ON x.PayOrderNo=a.OrderNo JOIN XSReceive r ON r.OrderNo=x.OrderNo "
                                                    "WHERE a.EmployeeNo=? AND a.InOutTypeNo=?"),
                                     Params{QString::fromLatin1(e.employee), e.inOut});
        ASSERT_EQ(d.rowCount(), 1);
        const double sign = e.inOut == 1 ? 1 : -1;
        EXPECT_NEAR(d.toDouble(QStringLiteral("Amount")), e.amount, 1e-9);
        EXPECT_NEAR(d.toDouble(QStringLiteral("AdjustAmount")), e.adjust, 1e-9);
        EXPECT_NEAR(d.toDouble(QStringLiteral("PayAmount")), e.pay, 1e-9);
        EXPECT_NEAR(d.toDouble(QStringLiteral("NowCollated")), e.collated, 1e-9);
        EXPECT_NEAR(d.toDouble(QStringLiteral("NowCollated")) + d.toDouble(QStringLiteral("Adjust")), d.toDouble(QStringLiteral("XAmount")), 1e-9);
        EXPECT_NEAR(d.toDouble(QStringLiteral("XAmount")), sign * e.amount, 1e-9);
        EXPECT_NEAR(d.toDouble(QStringLiteral("RAmount")), sign * e.amount, 1e-9);
        EXPECT_NEAR(d.toDouble(QStringLiteral("RAdjust")), d.toDouble(QStringLiteral("Adjust")), 1e-9);
        // Settled as its receipt line collates it, a return's negative, so nothing is left owed.
        EXPECT_NEAR(d.toDouble(QStringLiteral("PayAmount")), d.toDouble(QStringLiteral("NowCollated")), 1e-9);
        EXPECT_NEAR(d.toDouble(QStringLiteral("AdjustAmount")), d.toDouble(QStringLiteral("Adjust")), 1e-9);
    }
    EXPECT_NEAR(num(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='003'")), -10 + 10 + 20 - 5.2, 1e-9);
    EXPECT_NEAR(num(QStringLiteral("SELECT SUM(PayAmount) FROM CKXSCheck")), -10 + 10 + 20 - 5.2, 1e-9);
    // The client arrears list nothing of the retail client's settled deliveries.
    EXPECT_NEAR(num(QStringLiteral("SELECT SUM(ABS(CASE InOutTypeNo WHEN 2 THEN -Amount ELSE Amount END - PayAmount - AdjustAmount)) FROM CKXSCheck")), 0,
                1e-9);
}

// A sale the till took out of stock at once is booked by the close for its money only: stock ends
// as after a close of untouched sales, the money and the deliveries' totals are the same, and the
// taken sale's delivery is its own and marked so.
TEST_P(DayCloseTest, SalesTheTillTookOutOfStockMoveStockOnce)
{
    db::ensureRegistry(db());  // the till reads its set's negative-stock option there
    const ProcedureCall taken = db().call(QStringLiteral("P_QTDaySale_Total"), Params{QStringLiteral("张三"), QStringLiteral("S1")});
    ASSERT_EQ(taken.outputs.value(0).toInt(), 0);
    ASSERT_EQ(num(QStringLiteral("SELECT StockFlag FROM QTSaleOrder WHERE OrderNo='S1'")), 1);
    ASSERT_DOUBLE_EQ(num(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G1'")), 9);

    const retail::DayCloseResult r = retail::RunRetailDayClose(db(), options());
    EXPECT_EQ(r.deliveries, 5);  // S1's sales and return apart from S2's sales
    const auto n = [&](const char *sql) { return num(QString::fromLatin1(sql)); };
    EXPECT_DOUBLE_EQ(n("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G1'"), 8);
    EXPECT_DOUBLE_EQ(n("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G2'"), 14);
    EXPECT_DOUBLE_EQ(n("SELECT Quantity FROM CKCurrStoreCS WHERE GoodsNo='G1' AND SizeNo='S1'"), 3);
    EXPECT_DOUBLE_EQ(n("SELECT Quantity FROM CKCurrStoreCS WHERE GoodsNo='G1' AND SizeNo='S2'"), 5);
    EXPECT_NEAR(n("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='003'"), 24 + 259.2 + 20 - 90, 1e-9);
    EXPECT_NEAR(n("SELECT SUM(PayAmount) FROM CKXSCheck"), 24 + 259.2 + 20 - 90, 1e-9);
    EXPECT_NEAR(n("SELECT SUM(AdjustAmount) FROM CKXSCheck"), 0.8, 1e-9);
    const Params mark{db::tillStockTakenMemo()};
    EXPECT_NEAR(num(QStringLiteral("SELECT SUM(CASE InOutTypeNo WHEN 1 THEN Amount ELSE -Amount END) FROM CKXSCheck WHERE Memo=?"), mark), 190 - 90,
                1e-9);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKXSCheck WHERE Memo=?"), mark), 2);
    EXPECT_EQ(n("SELECT COUNT(*) FROM CKXSCheckDetail"), 7);
    EXPECT_EQ(n("SELECT COUNT(*) FROM QTSaleOrder WHERE TotalFlag=1"), 4);
}

// A failure at any statement of the close leaves the whole database as it was, numbers included;
// negative stock not allowed refuses the close with the goods' name and changes nothing.
TEST_P(DayCloseTest, AFailedCloseLeavesNothingBehind)
{
    for (int n = 1; n < 400; ++n) {
        const QStringList before = snapshot();
        db().failStatementAt(n);
        try {
            retail::RunRetailDayClose(db(), options());
            db().failStatementAt(0);
            break;
        } catch (const DbError &) {
            db().failStatementAt(0);
            ASSERT_EQ(snapshot(), before) << "failure at statement " << n;
        }
    }
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKXSCheck")), 4);

    exec("INSERT INTO QTSaleOrder (OrderNo, OrderDate, StoreNo, Amount, RealAmount, CashAmount, TotalFlag) VALUES ('S9','2026-12-12 10:00:00','K1',630,630,630,0)");
    exec("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, Discount, Amount) "
         "VALUES ('S9',1,'G1','C1','S1',7,90,90,630)");
    core::Login().AccMinusStorage = false;
    const QStringList before = snapshot();
    try {
        retail::RunRetailDayClose(db(), options());
        ADD_FAILURE() << "closed below zero";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("商品\"衬衫\" 的出库数量可能使库存变为负数！"))) << e.text().toStdString();
    }
    EXPECT_EQ(snapshot(), before);
}

// Till sales of typed decimals empty a goods' stock whose binary sums leave a hair (0.3 then 0.1
// and 0.2 sold; an older set's 24.999999999999996 for 25): with negative stock off the day close,
// and the till taking each sale out itself, go through and leave a stock that shows 0; a sale of
// 0.2001 from 0.2 is still refused with its message and changes nothing.
TEST_P(DayCloseTest, TillSalesOfTypedDecimalsEmptyTheStock)
{
    db::ensureRegistry(db());  // the till reads its set's negative-stock option there
    core::Login().AccMinusStorage = false;
    // the fixture's sales first, the rebate line's sale apart
    exec("UPDATE QTSaleOrder SET TotalFlag=1 WHERE OrderNo='S2'");
    retail::RunRetailDayClose(db(), options());
    struct Sequence {
        const char *name;
        double opening;
        QList<double> sold;
    };
    const Sequence sequences[] = {
        {"0.3 then 0.1 + 0.2", 0.3, {0.1, 0.2}},
        {"0.7 then 0.1 x 7", 0.7, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}},
        {"1.1 - 0.3 - 0.8", 1.1, {0.3, 0.8}},
        {"an older set's 24.999999999999996, then 25", 24.999999999999996, {25}},
    };
    int goodsCount = 0, saleCount = 0;
    const auto freshGoods = [&](double opening) {
        const QString goods = QStringLiteral("N%1").arg(++goodsCount);
        db().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, StoreFlag) VALUES (?, ?, ?, 5, 1)"),
                  Params{goods, goods, QStringLiteral("袜子") + goods});
        coretest::approveOpeningStock(db(), QStringLiteral("K1"), {{goods, QStringLiteral("001"), QStringLiteral("001"), opening}});
        return goods;
    };
    // One open till sale of q of goods; its number.
    const auto sell = [&](const QString &goods, double q) {
        const QString no = QStringLiteral("T%1").arg(++saleCount);
        db().exec(QStringLiteral("INSERT INTO QTSaleOrder (OrderNo, OrderDate, StoreNo, ShopNo, EmployeeNo, Amount, AdjustAmount, RealAmount, CashAmount, "
                                 "TotalFlag, Memo) VALUES (?, '2026-12-13 10:00:00', 'K1', 'P1', 'E1', ?, 0, ?, ?, 0, '')"),
                  Params{no, q * 10, q * 10, q * 10});
        db().exec(QStringLiteral("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, Discount, Amount, CKAmount, "
                                 "Memo) VALUES (?, 1, ?, '001', '001', ?, 10, 100, ?, ?, NULL)"),
                  Params{no, goods, q, q * 10, q * 5});
        return no;
    };
    // The till takes the sale out itself: the refusal's goods, empty when it went through.
    const auto tillTakes = [&](const QString &no) {
        const ProcedureCall c = db().call(QStringLiteral("P_QTDaySale_Total"), Params{QStringLiteral("张三"), no});
        return c.outputs.value(0).toInt() == 1 ? c.outputs.value(2).toString() : QString();
    };
    const auto shown = [&](const QString &goods) {
        return numberToText(num(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE StoreNo='K1' AND GoodsNo=?"), Params{goods})) + QLatin1Char('/')
            + numberToText(num(QStringLiteral("SELECT Quantity FROM CKCurrStoreCS WHERE StoreNo='K1' AND GoodsNo=?"), Params{goods}));
    };
    for (const bool byTill : {true, false}) {
        SCOPED_TRACE(byTill ? "taken out by the till" : "taken out by the day close");
        for (const Sequence &seq : sequences) {
            SCOPED_TRACE(seq.name);
            const QString goods = freshGoods(seq.opening);
            for (const double q : seq.sold) {
                const QString no = sell(goods, q);
                if (byTill)
                    EXPECT_EQ(tillTakes(no), QString());
            }
            EXPECT_NO_THROW(retail::RunRetailDayClose(db(), options()));
            EXPECT_EQ(shown(goods), QStringLiteral("0/0"));
            EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE COALESCE(TotalFlag,0)=0 AND OrderNo LIKE 'T%'")), 0);
        }
        SCOPED_TRACE("0.2 on hand, 0.2001 sold");
        const QString goods = freshGoods(0.3);
        sell(goods, 0.1);
        if (byTill)
            EXPECT_EQ(tillTakes(QStringLiteral("T%1").arg(saleCount)), QString());
        retail::RunRetailDayClose(db(), options());
        const QString no = sell(goods, 0.2001);
        const QStringList before = snapshot();
        if (byTill) {
            EXPECT_EQ(tillTakes(no), QStringLiteral("袜子") + goods);
        } else {
            try {
                retail::RunRetailDayClose(db(), options());
                ADD_FAILURE() << "closed below zero";
            } catch (const DbError &e) {
                EXPECT_TRUE(e.text().startsWith(QStringLiteral("商品\"袜子%1\" 的出库数量可能使库存变为负数！").arg(goods))) << e.text().toStdString();
                EXPECT_TRUE(e.text().endsWith(QStringLiteral("\r\n\r\n如果允许负库存，请在帐套参数中设置。"))) << e.text().toStdString();
            }
        }
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(shown(goods), QStringLiteral("0.2/0.2"));
        // the refused sale leaves the store's open sales
        db().exec(QStringLiteral("DELETE FROM QTSaleOrderDetail WHERE OrderNo=?"), Params{no});
        db().exec(QStringLiteral("DELETE FROM QTSaleOrder WHERE OrderNo=?"), Params{no});
    }
}

// Through its menu command: nothing open, a close, and the data check over an orphan store.
TEST_P(DayCloseTest, TheDialogClosesAndChecksForAPlainOperator)
{
    grantAll("frmQTDaySale_Total");
    exec("INSERT INTO QTSaleOrder (OrderNo, OrderDate, StoreNo, Amount, RealAmount, CashAmount, TotalFlag) VALUES ('S8','2026-12-12 10:00:00','GONE',10,10,10,0)");
    exec("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, Discount, Amount) "
         "VALUES ('S8',1,'G2','001','001',1,10,100,10)");
    QStringList shown;
    withModal([&] { menu->click(QStringLiteral("NQTDayCollate")); },
              [&](QWidget *form) {
                  auto *dlg = qobject_cast<retail::TfrmQTDaySale_Total *>(form);
                  ASSERT_NE(dlg, nullptr);
                  messages.clear();
                  dlg->suiButton2->click();
                  shown << messages.texts();
                  messages.clear();
                  dlg->suiButton1->click();
                  shown << messages.texts();
                  EXPECT_FALSE(dlg->suiProgressBar1->isVisible());
                  messages.clear();
                  exec("UPDATE QTSaleOrder SET TotalFlag=1");
                  dlg->suiButton1->click();
                  shown << messages.texts();
              });
    // The fixture's sales name a shop and assistants that were never entered: they count as deleted.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("系统在检查仓库资料时发生错误！某些仓库可能后台已删除！"),
                                  QStringLiteral("系统在检查零售店资料时发生错误！某些零售店可能后台已删除！"),
                                  QStringLiteral("系统在检查导购员资料时发生错误！某些导购员可能后台已删除！"), QStringLiteral("数据检查完毕！"),
                                  QStringLiteral("零售日结完成！"), QStringLiteral("没有汇总的零售数据！")}));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKXSCheck")), 5);
}

// With negative stock not allowed the data check lists the goods whose open till sales exceed
// their store's stock, counting only the sales whose stock the till has not taken out itself:
// G1 C1/S1 holds 5, the fixture's open sales take 2, one more sale 4.
TEST_P(DayCloseTest, TheDataCheckCountsWhatTheTillHasNotTakenOut)
{
    grantAll("frmQTDaySale_Total");
    core::Login().AccMinusStorage = false;
    // The rebate line's sale is closed: only the goods below are in question.
    exec("UPDATE QTSaleOrder SET TotalFlag=1 WHERE OrderNo='S2'");
    exec("INSERT INTO QTSaleOrder (OrderNo, OrderDate, StoreNo, ShopNo, Amount, RealAmount, CashAmount, TotalFlag, StockFlag) "
         "VALUES ('S10','2026-12-12 10:00:00','K1','P1',360,360,360,0,?)",
         {{QVariant()}});
    exec("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, Discount, Amount) "
         "VALUES ('S10',1,'G1','C1','S1',4,90,100,360)");
    struct Case {
        const char *name;
        int taken;         // the sale's StockFlag
        const char *rows;  // what the result window lists; empty: not shown
    };
    const Case cases[] = {
        {"taken out by the till", 1, ""},
        {"not taken out", 0, "SP01 6 5 -1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("UPDATE QTSaleOrder SET StockFlag=? WHERE OrderNo='S10'", {{c.taken}});
        bool warned = false;
        QStringList listed;
        withModal([&] { menu->click(QStringLiteral("NQTDayCollate")); },
                  [&](QWidget *form) {
                      if (auto *check = qobject_cast<retail::TfrmQTSaleCheck *>(form)) {
                          const Dataset &d = check->dtsCheck;
                          for (int r = 0; r < d.rowCount(); ++r)
                              listed << QStringList{d.value(r, QStringLiteral("GoodsCode")).toString(), d.value(r, QStringLiteral("XSQty")).toString(),
                                                    d.value(r, QStringLiteral("CKQty")).toString(), d.value(r, QStringLiteral("TQty")).toString()}
                                            .join(QLatin1Char(' '));
                          form->close();
                          return;
                      }
                      auto *dlg = qobject_cast<retail::TfrmQTDaySale_Total *>(form);
                      ASSERT_NE(dlg, nullptr);
                      messages.clear();
                      dlg->suiButton2->click();
                      warned = messages.texts().contains(QStringLiteral("系统在检查库存时发生错误！某些商品可能产生负库存！"));
                      form->close();
                  });
        EXPECT_EQ(warned, *c.rows != 0);
        EXPECT_EQ(listed.join(QLatin1Char('|')), QString::fromUtf8(c.rows));
    }
}

// A closed day's delivery and return-in red-reversed in the delivery window's document: the goods
// come back, the red receipt takes what the close's receipt collated back out of the retail
// account, and the retail client's receivable, never raised by the close, stays as it was.
TEST_P(DayCloseTest, AClosedDaysDocumentsReverseTheirMoney)
{
    retail::RunRetailDayClose(db(), options());
    const auto n = [&](const QString &sql, const Params &p = {}) { return num(sql, p); };
    const Dataset docs = db().query(QStringLiteral("SELECT OrderNo, InOutTypeNo, Amount, AdjustAmount FROM CKXSCheck WHERE EmployeeNo='E1' "
                                                   "ORDER BY InOutTypeNo"));
    ASSERT_EQ(docs.rowCount(), 2);
    for (int r = 0; r < docs.rowCount(); ++r) {
        const QString no = docs.value(r, QStringLiteral("OrderNo")).toString();
        const int type = docs.value(r, QStringLiteral("InOutTypeNo")).toInt();
        SCOPED_TRACE(type);
        const double sign = type == 1 ? 1 : -1;
        const double money = sign * docs.value(r, QStringLiteral("Amount")).toDouble() - docs.value(r, QStringLiteral("AdjustAmount")).toDouble();
        const double account = n(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='003'"));
        const double need = n(QStringLiteral("SELECT COALESCE(NeedRecive,0) FROM JBClient WHERE ClientNo='0'"));
        const double g1 = n(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G1'"));
        const double g1Sold = n(QStringLiteral("SELECT SUM(Quantity) FROM CKXSCheckDetail WHERE OrderNo=? AND GoodsNo='G1'"), Params{no});
        documents::Document d(documentforms::loginSession(), documents::salesDeliveryKind());
        d.load(no);
        const QString red = d.redReverse();
        EXPECT_NEAR(n(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='003'")), account - money, 1e-9);
        EXPECT_NEAR(n(QStringLiteral("SELECT COALESCE(NeedRecive,0) FROM JBClient WHERE ClientNo='0'")), need, 1e-9);
        EXPECT_NEAR(n(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G1'")), g1 + sign * g1Sold, 1e-9);
        const QString receipt = db().scalar(QStringLiteral("SELECT XSReceiveOrderNo FROM CKXSCheck WHERE OrderNo=?"), Params{red}).toString();
        EXPECT_NEAR(n(QStringLiteral("SELECT Amount FROM XSReceive WHERE OrderNo=?"), Params{receipt}),
                    -sign * docs.value(r, QStringLiteral("Amount")).toDouble(), 1e-9);
        EXPECT_EQ(n(QStringLiteral("SELECT COUNT(*) FROM XSReceive r JOIN XSReceiveDetail x ON x.OrderNo=r.OrderNo WHERE x.PayOrderNo=? AND r.HasRed=1"),
                    Params{no}),
                  1);
    }
}

// The close's receipt reversed on its own took its money back: the delivery's red reversal then
// moves the goods only, even where the receipt's red copy bears the lower number (the close ran
// under another numbering than the one the set uses now).
TEST_P(DayCloseTest, ADeliveryWhoseReceiptWasReversedAloneMovesNoMoneyAgain)
{
    retail::DayCloseOptions o = options();
    o.numbering = {};
    retail::RunRetailDayClose(db(), o);
    const QString no = db().scalar(QStringLiteral("SELECT OrderNo FROM CKXSCheck WHERE EmployeeNo='E1' AND InOutTypeNo=1")).toString();
    const QString receipt = db().scalar(QStringLiteral("SELECT OrderNo FROM XSReceiveDetail WHERE PayOrderNo=?"), Params{no}).toString();
    documents::Document r(documentforms::loginSession(), documents::customerReceiptKind());
    r.load(receipt);
    const QString redReceipt = r.redReverse();
    ASSERT_LT(redReceipt, receipt);
    const double account = num(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='003'"));
    documents::Document d(documentforms::loginSession(), documents::salesDeliveryKind());
    d.load(no);
    const QString red = d.redReverse();
    EXPECT_NEAR(num(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='003'")), account, 1e-9);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM XSReceiveDetail WHERE PayOrderNo=?"), Params{red}), 0);
    EXPECT_BOOKS_BALANCE(db());
}

// Two workstations close at once: the second waits for the first's marked sales and then finds
// them closed, so every sale is posted once.
TEST_P(DayCloseTest, ASecondWorkstationWaitsAndPostsNothingTwice)
{
    const retail::DayCloseOptions o = options();
    int otherDeliveries = -1;
    const std::optional<DbError> otherError = raceWorkstations(
        db(), [&] { EXPECT_EQ(retail::RunRetailDayClose(db(), o).deliveries, 4); },
        [&](Connection &c) { otherDeliveries = retail::RunRetailDayClose(c, o).deliveries; });
    EXPECT_FALSE(otherError.has_value()) << (otherError ? otherError->text().toStdString() : std::string());
    EXPECT_EQ(otherDeliveries, 0);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKXSCheck")), 4);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM XSReceive")), 4);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE COALESCE(TotalFlag,0)=0")), 1);
}

// The account wizard's new period runs the close silently: the sales close and nothing is shown,
// neither with sales open nor without; a failure is still told.
TEST_P(DayCloseTest, TheSilentCloseShowsOnlyAFailure)
{
    const auto &close = core::useAccountServices().RetailDayClose;
    ASSERT_TRUE(close);
    const int previous = std::exchange(core::Login().SilentRunMode, 1);
    messages.clear();
    close();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKXSCheck")), 4);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE COALESCE(TotalFlag,0)=0")), 1);
    close();
    EXPECT_TRUE(messages.texts().isEmpty());

    exec("INSERT INTO QTSaleOrder (OrderNo, OrderDate, StoreNo, Amount, RealAmount, CashAmount, TotalFlag) VALUES ('S9','2026-12-12 10:00:00','K1',4500,4500,4500,0)");
    exec("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, Discount, Amount) "
         "VALUES ('S9',1,'G1','C1','S1',50,90,100,4500)");
    core::Login().AccMinusStorage = false;
    close();
    core::Login().SilentRunMode = previous;
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().value(0).startsWith(QStringLiteral("零售日结失败！失败原因:")));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKXSCheck")), 4);
}

// The shipped demo's two open days of till sales close at once: the T-shirts and bags leave the
// shop's store net of the one taken back, and the retail account holds the takings net of the
// rounding.
class DemoDayCloseTest : public RetailFixture {};

TEST_P(DemoDayCloseTest, TheDemoDayOfTillSalesCloses)
{
    db::loadDemoData(db());
    const QString stock = QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo=? AND StoreNo='1001000002'");
    const double shirts = num(stock, {QStringLiteral("1001000001")});
    const double bags = num(stock, {QStringLiteral("1001000025")});
    retail::DayCloseOptions o;
    o.numbering = core::LoginBillNumbering();
    o.checkMan = QStringLiteral("张三");
    o.allowNegative = false;
    const retail::DayCloseResult r = retail::RunRetailDayClose(db(), o);
    // the 9th: 林小美's and the manager's sales; the 10th: 林小美's sales and return, the
    // manager's sales
    EXPECT_EQ(r.deliveries, 5);
    EXPECT_DOUBLE_EQ(num(stock, {QStringLiteral("1001000001")}), shirts - 2 - 2);
    EXPECT_DOUBLE_EQ(num(stock, {QStringLiteral("1001000025")}), bags - 2 - 1);
    EXPECT_NEAR(num(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='003'")), (148 + 62 + 79) + (217 - 69 + 68), 1e-9);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE COALESCE(TotalFlag,0)=0")), 0);
}

TAVRO_INSTANTIATE_ENGINES(DayCloseTest);
TAVRO_INSTANTIATE_ENGINES(DemoDayCloseTest);

} // namespace
