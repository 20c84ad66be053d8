/*
 * Checks the recomputation of average cost prices, first by calling it directly and then through
 * its dialog. The fixture seeds purchases, returns, opening stock, a move and sales whose costs
 * are still wrong or zero, so that a run has to correct the goods, the stock rows and the sale
 * lines. Failures injected at chosen statements show that a broken run changes nothing. The dialog
 * test adds who may start a run and what the user is told.
 */
#include "retailfixture.h"

#include "costs/costs.h"

#include "tavro/test/booksbalance.h"

#include <gtest/gtest.h>
#include <QProgressBar>
#include <QPushButton>

using namespace tavro;
using namespace tavro::retailtest;

namespace {

// GA bought 100 at 10 and 20 returned (the return not yet approved, which the average counts all
// the same), 4 of them moved to K2; GB bought and returned alike (quantities sum to 0); GC opening
// stock and a purchase; GD came in by an other-receipt, has no line the average reads and keeps its
// cost. Every approved document moved its stock, so the books balance before and after.
class CostsTest : public RetailFixture {
protected:
    void SetUp() override
    {
        RetailFixture::SetUp();
        if (IsSkipped())
            return;
        // The old costs of GA, GB and GC differ from their results, so an untouched row shows up;
        // GD's 7 has to stay.
        exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice) VALUES (?,?,?,?)",
             {{"GA", "A", "甲", 1}, {"GB", "B", "乙", 2}, {"GC", "C", "丙", 3}, {"GD", "D", "丁", 7}});
        // Type 1 is a purchase and type 2 a return. Each header carries the sum of its lines, for
        // example R1 with 1000 + 100 = 1100.
        exec("INSERT INTO CKJHCheck (OrderNo, StoreNo, InOutTypeNo, CheckFlag, BuyAmount) VALUES (?,'K1',?,?,?)",
             {{"R1", 1, 1, 1100}, {"R2", 2, 0, 320}, {"R3", 1, 1, 100}});
        // GA averages (1000 - 200) / (100 - 20) = 10. GB comes to 10 - 10 = 0 pieces, which leaves
        // nothing to divide by, and its cost becomes 0. GC, with the opening stock below, gives
        // (100 + 50) / (5 + 5) = 15.
        exec("INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, BuyAmount) VALUES (?,?,?,?,?)",
             {{"R1", 1, "GA", 100, 1000}, {"R2", 1, "GA", 20, 200}, {"R1", 2, "GB", 10, 100}, {"R2", 2, "GB", 10, 120}, {"R3", 1, "GC", 5, 100}});
        exec("INSERT INTO CKInitStore (OrderNo, StoreNo, CheckFlag, CKAmount) VALUES ('Q1','K1',1,50)");
        exec("INSERT INTO CKInitStoreDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES ('Q1',1,'GC',5,50)");
        exec("INSERT INTO CKOtherInOut (OrderNo, StoreNo, InOutFlag, CheckFlag, CKAmount) VALUES ('O1','K1',0,1,42)");
        exec("INSERT INTO CKOtherInOutDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES ('O1',1,'GD',6,42)");
        exec("INSERT INTO CKMove (OrderNo, OutStoreNo, InStoreNo, CheckFlag) VALUES ('M1','K1','K2',1)");
        exec("INSERT INTO CKMoveDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES ('M1',1,'GA',4)");
        // GA has 100 - 4 = 96 pieces in K1 and 4 in K2; the 20 returned are still counted because
        // R2 is not approved. Each Amount is quantity times the old cost.
        exec("INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity, CostPrice, Amount) VALUES (?,?,?,?,?)",
             {{"GA", "K1", 96, 1, 96}, {"GA", "K2", 4, 1, 4}, {"GB", "K1", 10, 2, 20}, {"GC", "K1", 10, 3, 30}, {"GD", "K1", 6, 7, 42}});
        // The stock by colour and size must add up to the same quantities, so each row is copied
        // under a single colour and size.
        exec("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) SELECT GoodsNo, StoreNo, '001', '001', Quantity FROM CKCurrStore");
        // The sale and the delivery below start with zero costs for the run to fill in, and the
        // stock rows above do not count them.
        exec("INSERT INTO QTSaleOrder (OrderNo, StoreNo, Amount, RealAmount, StockFlag) VALUES ('S1','K1',0,0,0)");
        exec("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) VALUES (?,?,?,?,0,0)",
             {{"S1", 1, "GA", 2}, {"S1", 2, "GD", -1}});
        exec("INSERT INTO CKXSCheck (OrderNo, StoreNo, CKAmount) VALUES ('D1', 'K1', 0)");
        exec("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) VALUES (?,?,?,?,0,0)",
             {{"D1", 1, "GC", 3}, {"D1", 2, "GA", 1}});
        // Checked at the start, so that a mistake in the seeded rows shows here and not as a wrong
        // average later.
        EXPECT_BOOKS_BALANCE(db());
    }
    double value(const char *sql) { return num(QString::fromUtf8(sql)); }
    // Qualified because this method hides the base one of the same name. The tables listed are
    // those whose costs a failed run must leave alone.
    QStringList snapshot() { return RetailFixture::snapshot({"JBGoods", "CKCurrStore", "QTSaleOrderDetail", "CKXSCheckDetail", "CKXSCheck"}); }
};

TEST_P(CostsTest, RecomputationAveragesAndRecostsEverySale)
{
    // A failure at any statement leaves every cost as it was; the run that gets through reports
    // each of its steps.
    QList<int> steps;
    // The failure moves one statement further each time round. Once n lies beyond the last
    // statement of the run nothing is thrown, and the break leaves the costs recomputed for the
    // checks below.
    for (int n = 1; n < 100; ++n) {
        // Taken before the failure is armed, since reading the tables runs statements of its own.
        const QStringList before = snapshot();
        db().failStatementAt(n);
        try {
            // Emptied for each attempt, so that only the steps of the completed run are compared
            // in the end.
            steps.clear();
            retail::RecomputeCostPrices(db(), [&](int v) { steps << v; });
            db().failStatementAt(0);
            break;
        } catch (const DbError &) {
            // Disarmed first, or the snapshot on the next line could be the one to fail.
            db().failStatementAt(0);
            ASSERT_EQ(snapshot(), before) << "failure at statement " << n;
        }
    }
    const std::pair<const char *, double> expected[] = {
        {"SELECT CostPrice FROM JBGoods WHERE GoodsNo='GA'", 10},
        {"SELECT CostPrice FROM JBGoods WHERE GoodsNo='GB'", 0},
        {"SELECT CostPrice FROM JBGoods WHERE GoodsNo='GC'", 15},
        {"SELECT CostPrice FROM JBGoods WHERE GoodsNo='GD'", 7},
        {"SELECT CostPrice FROM CKCurrStore WHERE GoodsNo='GA' AND StoreNo='K2'", 10},
        {"SELECT Amount FROM CKCurrStore WHERE GoodsNo='GA' AND StoreNo='K2'", 40},
        {"SELECT Amount FROM CKCurrStore WHERE GoodsNo='GD'", 42},
        {"SELECT CKAmount FROM QTSaleOrderDetail WHERE GoodsNo='GA'", 20},
        {"SELECT CKAmount FROM QTSaleOrderDetail WHERE GoodsNo='GD'", -7},
        {"SELECT CKPrice FROM CKXSCheckDetail WHERE GoodsNo='GC'", 15},
        {"SELECT CKAmount FROM CKXSCheck WHERE OrderNo='D1'", 55},
    };
    // Amounts follow from the new costs: 4 x 10 = 40 for GA in K2, 2 x 10 = 20 for its sale, and
    // -1 x 7 = -7 for the GD line. The header of D1 is the sum of its lines, 3 x 15 + 1 x 10 = 55.
    for (const auto &[sql, v] : expected)
        EXPECT_DOUBLE_EQ(value(sql), v) << sql;
    EXPECT_EQ(steps, (QList<int>{10, 20, 30, 50, 80, 100}));
}

// A plain operator opens the dialog but may not recompute; the administrator may.
TEST_P(CostsTest, OnlyTheAdministratorRecomputes)
{
    exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES ('900','admin','管理员','',1)");
    grantAll("frmAdjCostPrice");
    // The plain operator goes first, while the cost of GA is still 1; the administrator's
    // completed run then changes it to 10, and both branches rely on that order.
    for (bool admin : {false, true}) {
        SCOPED_TRACE(admin);
        if (admin) {
            core::Login().CurrentUserNo = QStringLiteral("900");
            core::Login().CurrentUserCode = QStringLiteral("admin");
            // A failing run shows why in its error box and changes nothing; the next one completes.
            withModal([&] { menu->click(QStringLiteral("N53")); },
                      [&](QWidget *form) {
                          // This runs while the dialog is open. The ASSERTs in here end only the
                          // lambda, so the test itself goes on after a failed one.
                          auto *dlg = qobject_cast<retail::TfrmAdjCostPrice *>(form);
                          ASSERT_NE(dlg, nullptr);
                          messages.clear();
                          // Armed after the dialog has opened, so that the failure falls in the
                          // run and not in loading the form.
                          db().failStatementAt(4);
                          dlg->btStart->click();
                          db().failStatementAt(0);
                          // The confirmation question comes first, the error box second.
                          ASSERT_EQ(messages.texts().size(), 2);
                          EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("重算失败！原因："))) << qPrintable(messages.last().text);
                          EXPECT_EQ(messages.last().caption, QStringLiteral("错误"));
                          // The progress bar has to be hidden again after a failed run as well.
                          EXPECT_FALSE(dlg->pbProgress->isVisible());
                      });
            // GA still has its seeded cost, so the failed run left nothing behind for the next
            // one.
            EXPECT_DOUBLE_EQ(value("SELECT CostPrice FROM JBGoods WHERE GoodsNo='GA'"), 1);
        }
        QStringList shown;
        withModal([&] { menu->click(QStringLiteral("N53")); },
                  [&](QWidget *form) {
                      auto *dlg = qobject_cast<retail::TfrmAdjCostPrice *>(form);
                      ASSERT_NE(dlg, nullptr);
                      messages.clear();
                      dlg->btStart->click();
                      // Copied out of the recorder so that the texts can be compared after the
                      // dialog has closed, in the branch for the user concerned.
                      shown = messages.texts();
                  });
        if (admin) {
            EXPECT_EQ(shown, (QStringList{QStringLiteral("重算成本后将更新为最新成本，旧成本将无法恢复！是否需要重算？"), QStringLiteral("重算完成!")}));
            EXPECT_DOUBLE_EQ(value("SELECT CostPrice FROM JBGoods WHERE GoodsNo='GA'"), 10);
        } else {
            // The refusal is the only message: a plain operator is turned away before the question
            // is asked.
            EXPECT_EQ(shown, QStringList{QStringLiteral("对不起，只有系统管理员才拥有此权限！")});
            EXPECT_DOUBLE_EQ(value("SELECT CostPrice FROM JBGoods WHERE GoodsNo='GA'"), 1);
        }
    }
}

TAVRO_INSTANTIATE_ENGINES(CostsTest);

} // namespace
