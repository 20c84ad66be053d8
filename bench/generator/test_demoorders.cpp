// The demo account set the build writes holds the generator's approved purchase orders in every
// settlement mode, with what their approval generated: receipts, payments and stock.
#include "tavro/database/accountdb.h"
#include "tavro/test/engines.h"

#include <gtest/gtest.h>

using namespace tavro;

namespace {

class DemoOrdersTest : public test::EngineTest {};

TEST_P(DemoOrdersTest, DemoSetHoldsApprovedGeneratedOrders)
{
    db::init();
    const QString name = test::uniqueDatabaseName(QStringLiteral("demo"));
    db::restoreAccount(*conn, QStringLiteral(TAVRO_BUILT_DEMO_DATA), name);
    Connection &c = *conn;
    const auto count = [&](const char *sql) { return c.scalar(QString::fromLatin1(sql)).toInt(); };
    // Generated numbers have no organisation prefix; the hand-written demo orders keep theirs.
    EXPECT_EQ(count("SELECT COUNT(*) FROM JHOrder WHERE OrderNo LIKE 'JD%' AND CheckFlag=1"), 8);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT SettleTypeFlag) FROM JHOrder WHERE OrderNo LIKE 'JD%'"), 4);
    // Receipts for the goods modes (1, 3), payments for the money modes (2, 3), linked both ways.
    EXPECT_EQ(count("SELECT COUNT(*) FROM JHOrder o JOIN CKJHCheck r ON r.OrderNo=o.CKJHCheckOrderNO "
                    "WHERE o.OrderNo LIKE 'JD%' AND r.CheckFlag=1 AND r.BillOrderNo=o.OrderNo"),
              count("SELECT COUNT(*) FROM JHOrder WHERE OrderNo LIKE 'JD%' AND SettleTypeFlag IN (1,3)"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM JHOrder o JOIN JHPay p ON p.OrderNo=o.JHPayOrderNO "
                    "WHERE o.OrderNo LIKE 'JD%' AND p.CheckFlag=1"),
              count("SELECT COUNT(*) FROM JHOrder WHERE OrderNo LIKE 'JD%' AND SettleTypeFlag IN (2,3)"));
    EXPECT_GT(count("SELECT COUNT(*) FROM JHOrder WHERE OrderNo LIKE 'JD%' AND SettleTypeFlag IN (1,3)"), 0);
    // The received goods are in stock, cell by cell as the receipts' colour x size rows say, beside
    // the demo's approved opening stock (its transfer only moves goods between stores).
    EXPECT_GT(count("SELECT COUNT(*) FROM CKCurrStoreCS WHERE Quantity>0"), 0);
    // What the receipts, the opening stock and production brought in, less what the sales documents,
    // production and the web shop's deliveries (taken out as the download takes them over) took out.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT SUM(CASE h.InOutTypeNo WHEN 2 THEN -d.Quantity ELSE d.Quantity END) FROM CKJHCheckDetail d "
                                      "JOIN CKJHCheck h ON h.OrderNo=d.OrderNo WHERE h.CheckFlag=1")).toDouble()
                  - c.scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN h.InOutTypeNo=2 THEN -d.Quantity ELSE d.Quantity END),0) "
                                            "FROM CKXSCheckDetail d JOIN CKXSCheck h ON h.OrderNo=d.OrderNo WHERE h.CheckFlag=1"))
                        .toDouble()
                  + c.scalar(QStringLiteral("SELECT SUM(d.Quantity) FROM CKInitStoreDetail d JOIN CKInitStore h ON h.OrderNo=d.OrderNo "
                                            "WHERE h.CheckFlag=1")).toDouble()
                  // production: material taken out, finished goods taken in
                  - c.scalar(QStringLiteral("SELECT COALESCE(SUM(d.Quantity),0) FROM SCTakeMaterialDetail d JOIN SCTakeMaterial h "
                                            "ON h.OrderNo=d.OrderNo WHERE h.CheckFlag=1")).toDouble()
                  + c.scalar(QStringLiteral("SELECT COALESCE(SUM(d.Quantity),0) FROM SCInStoreOrderDetail d JOIN SCInStoreOrder h "
                                            "ON h.OrderNo=d.OrderNo WHERE h.CheckFlag=1")).toDouble()
                  - c.scalar(QStringLiteral("SELECT COALESCE(SUM(Quantity),0) FROM B2CCKXSCheckDetail")).toDouble(),
              c.scalar(QStringLiteral("SELECT SUM(Quantity) FROM CKCurrStore")).toDouble());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT SUM(Quantity) FROM CKCurrStore")).toDouble(),
              c.scalar(QStringLiteral("SELECT SUM(Quantity) FROM CKCurrStoreCS")).toDouble());
}

// Sales documents drawn on that stock: approved sales orders in every settlement mode, deliveries
// taken over from the orders without settlement (some paid through receipts of their own) and
// return-ins; stock by goods and by cell agree, receivables follow the documents.
TEST_P(DemoOrdersTest, DemoSetHoldsApprovedSalesDocuments)
{
    db::init();
    const QString name = test::uniqueDatabaseName(QStringLiteral("demo"));
    db::restoreAccount(*conn, QStringLiteral(TAVRO_BUILT_DEMO_DATA), name);
    Connection &c = *conn;
    const auto count = [&](const char *sql) { return c.scalar(QString::fromLatin1(sql)).toInt(); };
    const auto sum = [&](const char *sql) { return c.scalar(QString::fromUtf8(sql)).toDouble(); };
    EXPECT_EQ(count("SELECT COUNT(DISTINCT SettleTypeFlag) FROM XSOrder WHERE CheckFlag=1"), 4);
    EXPECT_GT(count("SELECT COUNT(*) FROM CKXSCheck WHERE CheckFlag=1 AND InOutTypeNo=1 AND COALESCE(CollateType,0)=1"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM CKXSCheck WHERE CheckFlag=1 AND InOutTypeNo=2"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CKXSCheck d JOIN XSReceive r ON r.OrderNo=d.XSReceiveOrderNo WHERE d.CollateType=1"),
              count("SELECT COUNT(*) FROM CKXSCheck WHERE CollateType=1"));
    EXPECT_EQ(sum("SELECT SUM(Quantity) FROM CKCurrStore"), sum("SELECT SUM(Quantity) FROM CKCurrStoreCS"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CKCurrStore WHERE Quantity<0"), 0);
    // receivables over the opening ones: deliveries not paid at once (those of "清货" orders too),
    // less return-ins
    // less customer receipts, plus expenses the business paid
    EXPECT_GT(count("SELECT COUNT(*) FROM XSReceive WHERE CheckFlag=1 AND PayType=1"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM XSExpense WHERE CheckFlag=1"), 0);
    EXPECT_NEAR(sum("SELECT SUM(NeedRecive-COALESCE(PreAmount,0)) FROM JBClient"),
                sum("SELECT SUM(CASE WHEN InOutTypeNo=2 THEN -Amount ELSE Amount END) FROM CKXSCheck "
                    "WHERE CheckFlag=1 AND COALESCE(CollateType,0)=0")
                    - sum("SELECT COALESCE(SUM(Amount),0) FROM XSReceive WHERE CheckFlag=1 AND PayType=1 AND COALESCE(BillOrderNo,'')=''")
                    + sum("SELECT COALESCE(SUM(Amount),0) FROM XSExpense WHERE CheckFlag=1 AND ExpenseType='我方垫付' AND COALESCE(CollateType,0)=0"),
                0.001);
}

TAVRO_INSTANTIATE_ENGINES(DemoOrdersTest);

} // namespace
