#include "accounttest.h"

#include "tavro/platform/dataset.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::test;

namespace {

class CostMendTest : public AccountTest {
protected:
    double num(const char *sql) { return conn->scalar(QString::fromUtf8(sql)).toDouble(); }
};

// A cost an earlier build divided by a stock left a hair above zero.
constexpr double kDestroyed = -10808639105689184.0;

// A set of the schema before the mend holds a goods whose cost was divided by a hair (GA: 0.1 + 0.2
// received at 10, 0.3 returned at 12), one whose cost went beyond the figure range with no
// purchase (GC), one carried below its prices by a return at another price, as a moving average
// soundly does (GB: 10 at 10, 9 returned at 12, cost -8), and a plain one (GD). The upgrade
// recomputes GA's cost from what it was bought at, with its stock row, the costs its approvals
// kept and its sales lines; GC's becomes 0; GB and GD keep theirs; and nothing runs it twice.
TEST_P(CostMendTest, AnUpgradeRecomputesEachDestroyedCostOnce)
{
    db::migrate(*conn, 62);
    rows("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice) VALUES (?,?,?,?)",
         {{"GA", "A", "甲", kDestroyed}, {"GB", "B", "乙", -8}, {"GC", "C", "丙", 1e9}, {"GD", "D", "丁", 15}});
    rows("INSERT INTO CKJHCheck (OrderNo, StoreNo, InOutTypeNo, CheckFlag) VALUES (?,'K1',?,?)",
         {{"R1", 1, 1}, {"R2", 2, 1}, {"R3", 1, 0}});
    rows("INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, CostFound, CostLeft) VALUES (?,?,?,?,?,?,?)",
         {{"R1", 1, "GA", 0.1, 10, 20, 10},
          {"R1", 2, "GA", 0.2, 10, 10, 10},
          {"R2", 1, "GA", 0.3, 12, 10, kDestroyed},
          {"R3", 1, "GA", 1, 30, kDestroyed, 30},
          {"R1", 3, "GB", 10, 10, 0, 10},
          {"R2", 2, "GB", 9, 12, 10, -8},
          {"R1", 4, "GD", 1, 15, 0, 15}});
    const double hair = 0.1 + 0.2 - 0.3;
    rows("INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity, CostPrice, Amount) VALUES (?,'K1',?,?,?)",
         {{"GA", hair, kDestroyed, hair * kDestroyed}, {"GB", 1, -8, -8}, {"GD", 1, 15, 15}});
    rows("INSERT INTO CKXSCheck (OrderNo, StoreNo, CKAmount) VALUES (?,'K1',?)", {{"D1", 0.3 * kDestroyed + 15}, {"D2", 7}});
    rows("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) VALUES (?,?,?,?,?,?)",
         {{"D1", 1, "GA", 0.3, kDestroyed, 0.3 * kDestroyed}, {"D1", 2, "GD", 1, 15, 15}, {"D2", 1, "GB", 1, -8, -8}});
    rows("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) VALUES (?,?,?,?,?,?)",
         {{"S1", 1, "GA", 2, kDestroyed, 2 * kDestroyed}});

    // GE came in by an other receipt (其他收发货单) beside a purchase: a sound average spread its
    // cost over that stock too, so a cost beyond the purchase's own reach is no destroyed one. GF's
    // like cost beside an other issue is.
    rows("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice) VALUES (?,?,?,?)", {{"GE", "E", "戊", 500000}, {"GF", "F", "己", 500000}});
    rows("INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price) VALUES (?,?,?,?,?)", {{"R1", 5, "GE", 1, 10}, {"R1", 6, "GF", 1, 10}});
    rows("INSERT INTO CKOtherInOut (OrderNo, StoreNo, InOutFlag, CheckFlag) VALUES (?,'K1',?,1)", {{"O1", 0}, {"O2", 1}});
    rows("INSERT INTO CKOtherInOutDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES (?,1,?,1000)", {{"O1", "GE"}, {"O2", "GF"}});

    db::migrate(*conn);
    EXPECT_EQ(db::schemaVersion(*conn), db::latestSchemaVersion());
    const struct {
        const char *sql;
        double value;
    } expected[] = {
        {"SELECT CostPrice FROM JBGoods WHERE GoodsNo='GA'", 10},
        {"SELECT CostPrice FROM CKCurrStore WHERE GoodsNo='GA'", 10},
        {"SELECT Amount FROM CKCurrStore WHERE GoodsNo='GA'", hair * 10},
        {"SELECT CostLeft FROM CKJHCheckDetail WHERE OrderNo='R2' AND GoodsNo='GA'", 10},
        {"SELECT CostFound FROM CKJHCheckDetail WHERE OrderNo='R3'", 10},
        {"SELECT CostFound FROM CKJHCheckDetail WHERE OrderNo='R1' AND SerialNo=1", 20},
        {"SELECT CKPrice FROM CKXSCheckDetail WHERE OrderNo='D1' AND GoodsNo='GA'", 10},
        {"SELECT CKAmount FROM CKXSCheckDetail WHERE OrderNo='D1' AND GoodsNo='GA'", 3},
        {"SELECT CKAmount FROM CKXSCheck WHERE OrderNo='D1'", 18},
        {"SELECT CKAmount FROM CKXSCheck WHERE OrderNo='D2'", 7},
        {"SELECT CKAmount FROM QTSaleOrderDetail WHERE GoodsNo='GA'", 20},
        {"SELECT CostPrice FROM JBGoods WHERE GoodsNo='GB'", -8},
        {"SELECT CostLeft FROM CKJHCheckDetail WHERE OrderNo='R2' AND GoodsNo='GB'", -8},
        {"SELECT CKPrice FROM CKXSCheckDetail WHERE GoodsNo='GB'", -8},
        {"SELECT CostPrice FROM JBGoods WHERE GoodsNo='GC'", 0},
        {"SELECT CostPrice FROM JBGoods WHERE GoodsNo='GD'", 15},
        {"SELECT CostPrice FROM JBGoods WHERE GoodsNo='GE'", 500000},
        {"SELECT CostPrice FROM JBGoods WHERE GoodsNo='GF'", 10},
        {"SELECT Amount FROM CKCurrStore WHERE GoodsNo='GD'", 15},
    };
    for (const auto &e : expected)
        EXPECT_NEAR(num(e.sql), e.value, 1e-9) << e.sql;

    // The step runs with its version only: a later upgrade leaves a cost as it finds it.
    conn->exec(QStringLiteral("UPDATE JBGoods SET CostPrice=1e9 WHERE GoodsNo='GC'"));
    db::migrate(*conn);
    EXPECT_EQ(num("SELECT CostPrice FROM JBGoods WHERE GoodsNo='GC'"), 1e9);
}

TAVRO_INSTANTIATE_ENGINES(CostMendTest);

} // namespace
