// The demo account set the build writes holds the generator's approved purchase orders in every
// settlement mode, with what their approval generated: receipts, payments and stock; and its till
// sales closed into the books by the retail day close.
#include "tavro/database/accountdb.h"
#include "tavro/platform/dataset.h"
#include "tavro/test/booksbalance.h"
#include "tavro/test/engines.h"

#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavro;

namespace {

class DemoOrdersTest : public test::EngineTest {
protected:
    // The demo set the build wrote, restored under a name of its own.
    Connection &restoreDemo()
    {
        db::init();
        db::restoreAccount(*conn, QStringLiteral(TAVRO_BUILT_DEMO_DATA), test::uniqueDatabaseName(QStringLiteral("demo")));
        return *conn;
    }
    int count(const char *sql) { return conn->scalar(QString::fromUtf8(sql)).toInt(); }
    double sum(const char *sql) { return conn->scalar(QString::fromUtf8(sql)).toDouble(); }
};

TEST_P(DemoOrdersTest, DemoSetHoldsApprovedGeneratedOrders)
{
    Connection &c = restoreDemo();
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
    Connection &c = restoreDemo();
    EXPECT_EQ(count("SELECT COUNT(DISTINCT SettleTypeFlag) FROM XSOrder WHERE CheckFlag=1"), 4);
    EXPECT_GT(count("SELECT COUNT(*) FROM CKXSCheck WHERE CheckFlag=1 AND InOutTypeNo=1 AND COALESCE(CollateType,0)=1"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM CKXSCheck WHERE CheckFlag=1 AND InOutTypeNo=2"), 0);
    // Every delivery settled at once has its receipt: named in the delivery, or (the retail day
    // close's) naming the delivery in its line.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CKXSCheck d WHERE d.CollateType=1 AND (EXISTS (SELECT 1 FROM XSReceive r WHERE r.OrderNo=d.XSReceiveOrderNo) "
                    "OR EXISTS (SELECT 1 FROM XSReceiveDetail rd JOIN XSReceive r ON r.OrderNo=rd.OrderNo WHERE rd.PayOrderNo=d.OrderNo "
                    "AND r.CheckFlag=1))"),
              count("SELECT COUNT(*) FROM CKXSCheck WHERE CollateType=1"));
    EXPECT_EQ(sum("SELECT SUM(Quantity) FROM CKCurrStore"), sum("SELECT SUM(Quantity) FROM CKCurrStoreCS"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CKCurrStore WHERE Quantity<0"), 0);
    // receivables over the opening ones: deliveries not paid at once (those of "清货" orders too),
    // less return-ins
    // less customer receipts (not those settling deliveries paid at once), plus expenses the
    // business paid
    EXPECT_GT(count("SELECT COUNT(*) FROM XSReceive WHERE CheckFlag=1 AND PayType=1"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM XSExpense WHERE CheckFlag=1"), 0);
    EXPECT_NEAR(sum("SELECT SUM(NeedRecive-COALESCE(PreAmount,0)) FROM JBClient"),
                sum("SELECT SUM(CASE WHEN InOutTypeNo=2 THEN -Amount ELSE Amount END) FROM CKXSCheck "
                    "WHERE CheckFlag=1 AND COALESCE(CollateType,0)=0")
                    - sum("SELECT COALESCE(SUM(Amount),0) FROM XSReceive r WHERE CheckFlag=1 AND PayType=1 AND COALESCE(BillOrderNo,'')='' "
                          "AND NOT EXISTS (SELECT 1 FROM XSReceiveDetail rd JOIN CKXSCheck d ON d.OrderNo=rd.PayOrderNo "
                          "WHERE rd.OrderNo=r.OrderNo AND d.CollateType=1)")
                    + sum("SELECT COALESCE(SUM(Amount),0) FROM XSExpense WHERE CheckFlag=1 AND ExpenseType='我方垫付' AND COALESCE(CollateType,0)=0"),
                0.001);
}

// The demo's till days are closed by the retail day close: no sale open, and per sign x day x
// store x assistant of the till lines one approved delivery of the retail client, carrying those
// lines' pieces and settled by a receipt into the retail account, which holds the takings net of
// the rounding.
TEST_P(DemoOrdersTest, DemoSetHoldsClosedTillDays)
{
    Connection &c = restoreDemo();
    EXPECT_GT(count("SELECT COUNT(*) FROM QTSaleOrder WHERE TotalFlag=1"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM QTSaleOrder WHERE COALESCE(TotalFlag,0)=0"), 0);
    EXPECT_GT(count("SELECT COUNT(DISTINCT SUBSTR(CAST(OrderDate AS VARCHAR(30)),1,10)) FROM QTSaleOrder"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT DISTINCT CASE WHEN d.Quantity>=0 THEN 1 ELSE 2 END AS Sign, "
                    "SUBSTR(CAST(h.OrderDate AS VARCHAR(30)),1,10) AS Day, h.StoreNo, COALESCE(h.EmployeeNo,'') AS Assistant "
                    "FROM QTSaleOrderDetail d JOIN QTSaleOrder h ON h.OrderNo=d.OrderNo) g"),
              count("SELECT COUNT(*) FROM CKXSCheck WHERE ClientNo='0' AND CheckFlag=1 AND CollateType=1"));
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        const QString delivered = QStringLiteral("SELECT SUM(cs.Quantity) FROM CKXSCheckDetailCS cs JOIN CKXSCheck h ON h.OrderNo=cs.OrderNo "
                                                 "WHERE h.ClientNo='0' AND h.InOutTypeNo=%1").arg(type);
        const QString sold = QStringLiteral("SELECT SUM(ABS(Quantity)) FROM QTSaleOrderDetail WHERE Quantity%1").arg(type == 1 ? ">=0" : "<0");
        EXPECT_DOUBLE_EQ(c.scalar(delivered).toDouble(), c.scalar(sold).toDouble());
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM CKXSCheck d WHERE d.ClientNo='0' AND NOT EXISTS (SELECT 1 FROM XSReceiveDetail rd JOIN XSReceive r "
                    "ON r.OrderNo=rd.OrderNo WHERE rd.PayOrderNo=d.OrderNo AND r.RePayType='003' AND r.CheckFlag=1)"),
              0);
    EXPECT_NEAR(sum("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='003'"),
                sum("SELECT SUM(Amount) FROM QTSaleOrderDetail") - sum("SELECT SUM(COALESCE(AdjustAmount,0)) FROM QTSaleOrder"), 1e-6);
}

// The demo's books read as a shop's: its business spread over the weeks before the set is made,
// no account below zero, every collation line's amount what it collates, every return-in set off,
// the stock rows of bought goods valued, and the stock alarms and the new goods' report with rows.
TEST_P(DemoOrdersTest, DemoBooksReadLikeAShopsBooks)
{
    Connection &c = restoreDemo();
    const QDate today = QDate::currentDate();
    db::dateDocumentsToToday(c, today);
    const Dataset days = c.query(QStringLiteral("SELECT OrderDate FROM CKXSCheck WHERE CheckFlag=1 ORDER BY OrderDate"));
    QSet<QDate> distinct;
    for (int r = 0; r < days.rowCount(); ++r) {
        Dataset row = days;
        row.moveTo(r);
        distinct.insert(row.toDateTime(QStringLiteral("OrderDate")).date());
    }
    EXPECT_GE(distinct.size(), 6);
    EXPECT_EQ(*std::max_element(distinct.cbegin(), distinct.cend()), today);
    EXPECT_GE((*std::min_element(distinct.cbegin(), distinct.cend())).daysTo(today), 21);
    // Nothing generated stays on one moment: no more than a few documents share a day.
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT SUBSTR(CAST(OrderDate AS VARCHAR(30)),1,10) AS D FROM CKXSCheck "
                    "GROUP BY SUBSTR(CAST(OrderDate AS VARCHAR(30)),1,10) HAVING COUNT(*) > 4) x"),
              0);

    EXPECT_EQ(count("SELECT COUNT(*) FROM JBAccountDetail WHERE Amount < 0"), 0);
    for (const char *lines : {"JHPayDetail", "XSReceiveDetail"}) {
        SCOPED_TRACE(lines);
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ABS(COALESCE(Amount,0)-COALESCE(NowCollated,0)-COALESCE(Adjust,0)) > 0.005")
                               .arg(QLatin1String(lines)))
                      .toInt(),
                  0);
    }
    // Open lists hold what is open: every approved return-in is set off by a receipt.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CKXSCheck WHERE CheckFlag=1 AND InOutTypeNo=2 "
                    "AND ABS(Amount) > ABS(COALESCE(PayAmount,0)+COALESCE(AdjustAmount,0)) + 0.005"),
              0);
    // The hoodies received by the written documents are valued at their cost.
    EXPECT_GT(sum("SELECT Amount FROM CKCurrStore WHERE GoodsNo='1001000006' AND StoreNo='1001000001'"), 0);

    for (const char *report : {"SQLQryCKGoodsAlarm", "SQLQryCKGoodsLack", "SQLQryNewGoodsTotal"}) {
        SCOPED_TRACE(report);
        const QString text = c.scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{QString::fromLatin1(report)}).toString();
        ASSERT_FALSE(text.isEmpty());
        EXPECT_GT(c.query(QString(text).replace(QStringLiteral("%s"), QStringLiteral("1=1"))).rowCount(), 0);
    }
}

// The demo set the first start makes, generated documents and closed till days included, balances
// as a shop's books must.
TEST_P(DemoOrdersTest, BooksBalance)
{
    Connection &c = restoreDemo();
    EXPECT_BOOKS_BALANCE(c);
}

TAVRO_INSTANTIATE_ENGINES(DemoOrdersTest);

} // namespace
