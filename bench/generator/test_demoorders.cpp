// The demo account set the build writes holds the generator's approved purchase orders in every
// settlement mode, with what their approval generated: receipts, payments and stock; and its till
// sales closed into the books by the retail day close.
#include "tavro/database/accountdb.h"
#include "tavro/platform/dataset.h"
#include "tavro/test/booksbalance.h"
#include "tavro/test/engines.h"
#include "tavro/test/programfolder.h"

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
        db::restoreAccount(*conn, tavro::test::besideProgram(TAVRO_BUILT_DEMO_DATA), test::uniqueDatabaseName(QStringLiteral("demo")));
        return *conn;
    }
    int count(const char *sql) { return conn->scalar(QString::fromUtf8(sql)).toInt(); }
    double sum(const char *sql) { return conn->scalar(QString::fromUtf8(sql)).toDouble(); }
};

TEST_P(DemoOrdersTest, DemoSetHoldsApprovedGeneratedOrders)
{
    Connection &c = restoreDemo();
    // Generated orders are numbered on from the three hand-written ones, in their style.
    EXPECT_EQ(count("SELECT COUNT(*) FROM JHOrder WHERE OrderNo > '1001JD0003' AND CheckFlag=1"), 8);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT SettleTypeFlag) FROM JHOrder WHERE OrderNo > '1001JD0003'"), 4);
    // Receipts for the goods modes (1, 3), payments for the money modes (2, 3), linked both ways.
    EXPECT_EQ(count("SELECT COUNT(*) FROM JHOrder o JOIN CKJHCheck r ON r.OrderNo=o.CKJHCheckOrderNO "
                    "WHERE o.OrderNo > '1001JD0003' AND r.CheckFlag=1 AND r.BillOrderNo=o.OrderNo"),
              count("SELECT COUNT(*) FROM JHOrder WHERE OrderNo > '1001JD0003' AND SettleTypeFlag IN (1,3)"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM JHOrder o JOIN JHPay p ON p.OrderNo=o.JHPayOrderNO "
                    "WHERE o.OrderNo > '1001JD0003' AND p.CheckFlag=1"),
              count("SELECT COUNT(*) FROM JHOrder WHERE OrderNo > '1001JD0003' AND SettleTypeFlag IN (2,3)"));
    EXPECT_GT(count("SELECT COUNT(*) FROM JHOrder WHERE OrderNo > '1001JD0003' AND SettleTypeFlag IN (1,3)"), 0);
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

// Made any day, the demo reads as one shop's recent weeks: its documents numbered in one style
// (the organisation's code, the kind's prefix, four digits), the till days the latest business with
// their sales and shift numbered by the day they are dated, the documents left to approve among the
// home page's pending ones, and its retail figures for the last fifteen days showing those sales.
TEST_P(DemoOrdersTest, DemoSetReadsAsOneShopsRecentWeeks)
{
    Connection &c = restoreDemo();
    const QDate today = QDate::currentDate();
    db::dateDocumentsToToday(c, today);
    const QDate first = c.query(QStringLiteral("SELECT MIN(OrderDate) AS D FROM JHOrder")).toDateTime(QStringLiteral("D")).date();
    for (const char *table : {"JHOrder", "CKJHCheck", "JHPay", "JHExpense", "XSOrder", "CKXSCheck", "XSReceive", "XSExpense", "CWExpense",
                              "CKInitStore", "CKMove", "CKCheck", "QTCXOrder"}) {
        SCOPED_TRACE(table);
        const Dataset numbers = c.query(QStringLiteral("SELECT OrderNo FROM %1").arg(QLatin1String(table)));
        for (int r = 0; r < numbers.rowCount(); ++r) {
            const QString n = numbers.value(r, 0).toString();
            EXPECT_TRUE(n.size() == 10 && n.startsWith(QLatin1String("1001")) && n.mid(4, 2).toUpper() == n.mid(4, 2) && n.right(4).toInt() > 0)
                << n.toStdString();
        }
    }
    // Till sales and the shift: on days within the weeks, numbered as a till numbers them (its
    // prefix with the till's number 01, the shop's code 01, the day, five digits).
    const Dataset till = c.query(QStringLiteral("SELECT 'XS0101' AS Prefix, OrderNo, OrderDate AS D FROM QTSaleOrder "
                                                "UNION ALL SELECT 'JB0101', OrderNo, OnTime FROM QTOnOverOrder"));
    ASSERT_GT(till.rowCount(), 1);
    for (int r = 0; r < till.rowCount(); ++r) {
        Dataset row = till;
        row.moveTo(r);
        const QString n = row.text(QStringLiteral("OrderNo"));
        const QDate day = row.toDateTime(QStringLiteral("D")).date();
        EXPECT_EQ(n.size(), 19) << n.toStdString();
        EXPECT_TRUE(n.startsWith(row.text(QStringLiteral("Prefix")))) << n.toStdString();
        EXPECT_EQ(n.mid(n.size() - 13, 8), day.toString(QStringLiteral("yyyyMMdd"))) << n.toStdString();
        EXPECT_TRUE(day >= first && day <= today) << n.toStdString() << " " << day.toString(Qt::ISODate).toStdString();
    }
    // What is left to approve is recent: the home page's list of the last fifteen days holds it all.
    EXPECT_GT(count("SELECT COUNT(*) FROM V_JXCAllOrder WHERE COALESCE(CheckFlag,0)=0"), 0);
    const QDate oldestOpen =
        c.query(QStringLiteral("SELECT MIN(OrderDate) AS D FROM V_JXCAllOrder WHERE COALESCE(CheckFlag,0)=0")).toDateTime(QStringLiteral("D")).date();
    EXPECT_LE(oldestOpen.daysTo(today), 15);
    // The home page's business overview of the last fifteen days.
    const Dataset overview = c.query(QStringLiteral("Exec Operations :b,:e,''"),
                                     QVariantMap{{QStringLiteral("b"), today.addDays(-15).toString(QStringLiteral("yyyy-MM-dd"))},
                                                 {QStringLiteral("e"), today.toString(QStringLiteral("yyyy-MM-dd"))}});
    ASSERT_FALSE(overview.isEmpty());
    EXPECT_DOUBLE_EQ(overview.value(0, QStringLiteral("QSaleAmount")).toDouble(), sum("SELECT SUM(COALESCE(RealAmount,Amount)) FROM QTSaleOrder"));
    EXPECT_GT(overview.value(0, QStringLiteral("QSaleQty")).toDouble(), 0);
}

// The demo as a first start makes it, at any hour: nothing dated later than now (the last till
// day's hours drawn together before it), every till sale in the shift of its till that was open
// then and which counts it, the web shop's numbers naming the days they are dated, and every kind
// of document numbered on from its last one.
TEST_P(DemoOrdersTest, AFirstStartAtAnyHourShowsNothingToComeAndEverySaleInItsShift)
{
    for (const QTime at : {QTime(8, 0), QTime(13, 30)}) {
        SCOPED_TRACE(at.toString().toStdString());
        Connection &c = restoreDemo();
        const QDateTime now(QDate::currentDate(), at);
        db::dateDocumentsToNow(c, now);
        for (const auto &[table, column] : db::documentDateColumns(c)) {
            static const QStringList done{QStringLiteral("OrderDate"), QStringLiteral("CheckDate"), QStringLiteral("OnTime"),
                                          QStringLiteral("OverTime"), QStringLiteral("Pay_time"), QStringLiteral("Shipping_time")};
            if (!done.contains(column, Qt::CaseInsensitive))
                continue;
            const Dataset last = c.query(QStringLiteral("SELECT MAX(%1) AS D FROM %2").arg(column, table));
            const QDateTime d = last.toDateTime(QStringLiteral("D"));
            EXPECT_TRUE(!d.isValid() || d <= now) << table.toStdString() << "." << column.toStdString() << " " << d.toString(Qt::ISODate).toStdString();
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM QTSaleOrder WHERE COALESCE(TotalFlag,0)=1"), count("SELECT COUNT(*) FROM QTSaleOrder"));
        const Dataset sales = c.query(QStringLiteral("SELECT s.OrderNo, s.OrderDate, o.OnTime, o.OverTime FROM QTSaleOrder s "
                                                     "LEFT JOIN QTOnOverOrder o ON o.OrderNo=s.OnOverOrderNo AND o.ShopNo=s.ShopNo"));
        ASSERT_GT(sales.rowCount(), 0);
        for (int r = 0; r < sales.rowCount(); ++r) {
            Dataset row = sales;
            row.moveTo(r);
            const QDateTime sold = row.toDateTime(QStringLiteral("OrderDate"));
            EXPECT_TRUE(row.toDateTime(QStringLiteral("OnTime")).isValid() && row.toDateTime(QStringLiteral("OnTime")) <= sold
                        && sold <= row.toDateTime(QStringLiteral("OverTime")))
                << row.text(QStringLiteral("OrderNo")).toStdString();
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM QTOnOverOrder o WHERE ABS(o.SaleAmount - (SELECT COALESCE(SUM(s.RealAmount),0) FROM QTSaleOrder s "
                        "WHERE s.OnOverOrderNo=o.OrderNo)) > 0.005"),
                  0);
        const Dataset web = c.query(QStringLiteral("SELECT OrderNo, OrderDate AS D FROM B2COrder UNION ALL SELECT OrderNo, OrderDate FROM B2CCKXSCheck"));
        ASSERT_GT(web.rowCount(), 0);
        for (int r = 0; r < web.rowCount(); ++r) {
            Dataset row = web;
            row.moveTo(r);
            EXPECT_EQ(row.text(QStringLiteral("OrderNo")).left(8), row.toDateTime(QStringLiteral("D")).date().toString(QStringLiteral("yyyyMMdd")));
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM B2CCKXSCheck d WHERE NOT EXISTS (SELECT 1 FROM B2COrder o WHERE o.OrderNo=d.B2COrdeNo)"), 0);
        const Dataset bills = c.query(QStringLiteral("SELECT BillName, OrderNo FROM JBBill"));
        for (int r = 0; r < bills.rowCount(); ++r) {
            Dataset row = bills;
            row.moveTo(r);
            const QString table = row.text(QStringLiteral("BillName"));
            if (!c.tableExists(table) || !c.columnNames(table).contains(QStringLiteral("OrderNo"), Qt::CaseInsensitive))
                continue;
            const Dataset numbers = c.query(QStringLiteral("SELECT OrderNo FROM %1 WHERE OrderNo LIKE '1001%'").arg(table));
            int last = 0;
            for (int n = 0; n < numbers.rowCount(); ++n)
                last = qMax(last, numbers.value(n, 0).toString().right(4).toInt());
            EXPECT_EQ(row.value(r, QStringLiteral("OrderNo")).toInt(), last) << table.toStdString();
        }
        // The examples to approve as the README counts them: eleven on the home page, four in
        // windows of their own.
        EXPECT_EQ(count("SELECT COUNT(*) FROM V_JXCAllOrder WHERE COALESCE(CheckFlag,0)=0"), 11);
        EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM QTCXOrder WHERE COALESCE(CheckFlag,0)=0) + (SELECT COUNT(*) FROM B2COrder "
                        "WHERE COALESCE(CheckFlag,0)=0) + (SELECT COUNT(*) FROM B2CCKXSCheck WHERE COALESCE(CheckFlag,0)=0) "
                        "+ (SELECT COUNT(*) FROM SMOrder WHERE COALESCE(CheckFlag,0)=0)"),
                  4);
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
