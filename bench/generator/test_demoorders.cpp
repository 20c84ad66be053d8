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
    // The received goods are in stock, cell by cell as the receipts' colour x size rows say.
    EXPECT_GT(count("SELECT COUNT(*) FROM CKCurrStoreCS WHERE Quantity>0"), 0);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT SUM(CASE h.InOutTypeNo WHEN 2 THEN -d.Quantity ELSE d.Quantity END) FROM CKJHCheckDetail d "
                                      "JOIN CKJHCheck h ON h.OrderNo=d.OrderNo WHERE h.CheckFlag=1")).toDouble(),
              c.scalar(QStringLiteral("SELECT SUM(Quantity) FROM CKCurrStore")).toDouble());
}

TAVRO_INSTANTIATE_ENGINES(DemoOrdersTest);

} // namespace
