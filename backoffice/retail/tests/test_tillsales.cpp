/*
 * Checks the till sale window, its finder and the shift log against rows written straight into the
 * tables. The set-up gives two shops, a cashier for each, one closed sale and one open sale; each
 * test adds what else it needs and grants the module before using the menu. Sales are then loaded,
 * deleted or picked through the window's own actions, and the result is read from the window's
 * dataset, the recorded messages and the tables. The shift filters are tried first by calling the
 * query directly and then through the window.
 */
#include "retailfixture.h"
#include "openingstock.h"

#include "tillsales/tillsales.h"

#include "tavro/database/accountdb.h"
#include "tavro/platform/procedures.h"
#include "tavro/test/booksbalance.h"
#include "tavro/widgets/datagrid.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QStyle>
#include <QTest>
#include <QToolBar>

using namespace tavro;
using namespace tavro::retailtest;

namespace {

class TillSalesTest : public RetailFixture {
protected:
    void SetUp() override
    {
        RetailFixture::SetUp();
        // A skip in the base set-up ends only that function, so it has to be asked for here before
        // the tables are written to.
        if (IsSkipped())
            return;
        exec("INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme, StoreNo) VALUES (?,?,?,?)", {{"P1", "01", "天河店", "K1"}, {"P2", "02", "北京路店", "K2"}});
        exec("INSERT INTO QTCashier (CashierNo, CashierCode, CashierName, ShopNo) VALUES (?,?,?,?)",
             {{"C1", "01", "收银一号", "P1"}, {"C2", "02", "收银二号", "P2"}});
        // TotalFlag separates the two: S1 with 1 is closed, S2 with 0 is open. S2's amount of 50
        // is the sum of its lines, 1 × 30 and 2 × 10.
        exec("INSERT INTO QTSaleOrder (OrderNo, OrderDate, StoreNo, ShopNo, CashierNo, Amount, RealAmount, CashAmount, TotalFlag) VALUES (?,?,?,?,?,?,?,?,?)",
             {{"S1", "2026-12-10 10:00:00", "K1", "P1", "C1", 100, 100, 100, 1}, {"S2", "2026-12-10 11:00:00", "K1", "P1", "C1", 50, 50, 50, 0}});
        exec("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount) VALUES (?,?,?,?,?,?)",
             {{"S1", 1, "G1", 1, 100, 100}, {"S2", 1, "G1", 1, 30, 30}, {"S2", 2, "G2", 2, 10, 20}});
    }
};

// Through its menu command a plain operator sees a sale read-only; a closed sale is refused before
// any question, an open one goes with its lines after the question.
TEST_P(TillSalesTest, OnlyAnOpenSaleIsDeleted)
{
    grantAll("frmQTSaleOrder");
    ASSERT_TRUE(menu->click(QStringLiteral("NQTSaleOrder")));
    pumpEvents();
    auto *w = qobject_cast<retail::TfrmQTSaleOrder *>(host->findMdiForm(QStringLiteral("frmQTSaleOrder")));
    ASSERT_NE(w, nullptr);
    for (QAction *a : {w->bAdd, w->bEdit, w->bSave, w->bCheck, w->bUnCheck, w->bRed})
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    EXPECT_TRUE(w->bDeleteOrder->isVisible());
    // left is the number of sale heads expected after the delete; the lines are checked against it
    // as well.
    struct Case {
        const char *number;
        QStringList shown;
        int left;
    };
    // S3 (3 of G1's 10) was taken out of stock by its till at once: its delete would leave 7.
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, StoreFlag) VALUES ('G1','SP01','衬衫',1)");
    exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('K1','001','天河店仓')");
    // These C1 and S1 are keys of a colour and a size; they have nothing to do with the cashier C1
    // and the sale S1 of the set-up.
    exec("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES (?,?,?)", {{"C1", "01", "红"}});
    exec("INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES (?,?,?)", {{"S1", "01", "S"}});
    coretest::approveOpeningStock(db(), QStringLiteral("K1"), {{QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("S1"), 10}});
    exec("INSERT INTO QTSaleOrder (OrderNo, OrderDate, StoreNo, ShopNo, CashierNo, Amount, RealAmount, CashAmount, TotalFlag) "
         "VALUES ('S3','2026-12-10 12:00:00','K1','P1','C1',90,90,90,0)");
    exec("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, Amount) VALUES ('S3',1,'G1','C1','S1',3,30,90)");
    db::ensureRegistry(db());
    // Takes S3's line out of stock, 10 less 3, and the 7 is confirmed before any delete is tried.
    // Without this step S3 would be just another open sale and its refusal could not be tested.
    ASSERT_EQ(db().call(QStringLiteral("P_QTDaySale_Total"), Params{QStringLiteral("张三"), QStringLiteral("S3")}).outputs.value(0).toInt(), 0);
    ASSERT_DOUBLE_EQ(num(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G1'")), 7);
    // The lists hold all the messages of a delete, so a refused sale must not show the question as
    // well. S2's question is recorded the same way and the sale goes afterwards, so it counts as
    // confirmed.
    const Case cases[] = {{"S1", {QStringLiteral("该单已日结，不允许删除！")}, 1},
                          {"S3", {QStringLiteral("该单已扣减库存，不允许删除！")}, 1},
                          {"S2", {QStringLiteral("删除该单后不能恢复，确认要删除该单吗？")}, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        // The pointer is taken anew for each sale, because reopening by number returns the window
        // that now shows it.
        w = qobject_cast<retail::TfrmQTSaleOrder *>(
            core::formRegistry().reopen(QStringLiteral("TfrmQTSaleOrder"), *host, nullptr, QString::fromLatin1(c.number)));
        pumpEvents();
        ASSERT_NE(w, nullptr);
        // Stops the test before the delete is triggered on some other sale.
        ASSERT_EQ(w->dtsMain.text(QStringLiteral("OrderNo")), QLatin1String(c.number));
        EXPECT_EQ(w->dtsMain.text(QStringLiteral("ShopName")), QStringLiteral("天河店"));
        messages.clear();
        w->bDeleteOrder->trigger();
        EXPECT_EQ(messages.texts(), c.shown);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE OrderNo=?"), {QString::fromLatin1(c.number)}), c.left);
        // S2 has two lines, so the count is reduced to whether there are any before it is compared
        // with the head's fate.
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrderDetail WHERE OrderNo=?"), {QString::fromLatin1(c.number)}) > 0, c.left == 1);
    }
    // Stock stays at 7 after all three attempts: the refused S3 gives nothing back, and neither
    // does S2, whose goods had not been taken out.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G1'")), 7);
}

// 查询 lists the recent sales without a status choice (a till sale carries no approval stamp), and
// Enter on the list opens the sale under the cursor.
TEST_P(TillSalesTest, TheFinderListsSalesWithoutAStatus)
{
    grantAll("frmQTSaleOrder");
    // Only today's sales: the picker starts on the last fifteen days.
    db().exec(QStringLiteral("DELETE FROM QTSaleOrderDetail"));
    // The set-up's sales have fixed dates, so on some days they would fall within the picker's
    // range and add to the list.
    db().exec(QStringLiteral("DELETE FROM QTSaleOrder"));
    // Numbered as the tills number them: shop, till, date and serial.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // 18 characters with the eight digits of the date; the column width is measured with this
    // number further down.
    const QString first = QStringLiteral("XS0101") + day + QStringLiteral("0001");
    const QString second = QStringLiteral("XS0201") + day + QStringLiteral("0002");
    // One sale is open and the other closed, and both must be listed, which shows that TotalFlag
    // does not filter the finder.
    exec("INSERT INTO QTSaleOrder (OrderNo, OrderDate, StoreNo, ShopNo, CashierNo, Amount, RealAmount, CashAmount, TotalFlag) VALUES (?,?,?,?,?,?,?,?,?)",
         {{first, QDateTime(QDate::currentDate(), QTime(9, 30)), "K1", "P1", "C1", 70, 70, 70, 0},
          {second, QDateTime(QDate::currentDate(), QTime(10, 30)), "K1", "P2", "C2", 80, 80, 80, 1}});
    exec("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, Quantity, Price, Amount) VALUES (?,1,1,?,?)", {{first, 70, 70}, {second, 80, 80}});
    ASSERT_TRUE(menu->click(QStringLiteral("NQTSaleOrder")));
    pumpEvents();
    auto *w = qobject_cast<retail::TfrmQTSaleOrder *>(host->findMdiForm(QStringLiteral("frmQTSaleOrder")));
    ASSERT_NE(w, nullptr);
    QStringList listed;
    // Starts true, so the check below fails if the picker never opened.
    bool statusShown = true;
    // The click goes to the toolbar's button, not to the action, so the operator's own way to the
    // finder is tested.
    withModal([&] { QTest::mouseClick(w->suitbHead->widgetForAction(w->bQuery), Qt::LeftButton); },
              [&](QWidget *form) {
                  auto *picker = qobject_cast<documentforms::TfrmRootSelectOrder *>(form);
                  ASSERT_NE(picker, nullptr);
                  statusShown = picker->suicmbStatus->isVisible();
                  // Copied out in display order while the picker is open; the order is compared
                  // too.
                  for (int r = 0; r < picker->dtsMain.rowCount(); ++r)
                      listed << picker->dtsMain.value(r, QStringLiteral("OrderNo")).toString();
                  QTableView *list = picker->dbgMain->view();
                  // The numbers show whole.
                  const int number = picker->dbgMain->columnIndex(QStringLiteral("OrderNo"));
                  // Qt's item views leave this margin on both sides of a cell's text. With a style
                  // metric of 2 it is 3, so the column must be at least 6 pixels wider than the
                  // number.
                  const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
                  EXPECT_GE(list->columnWidth(number), list->fontMetrics().horizontalAdvance(first) + 2 * margin);
                  list->setFocus();
                  // Moves from the first row to the second, so the sale opened by Return must be
                  // the second and cannot be a default first row.
                  QTest::keyClick(list, Qt::Key_Down);
                  QTest::keyClick(list, Qt::Key_Return);
              });
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(statusShown);
    EXPECT_EQ(listed, (QStringList{first, second}));
    // The chosen sale is loaded into the window the finder was called from.
    EXPECT_EQ(w->dtsMain.text(QStringLiteral("OrderNo")), second);
}

// Each date range counts only with both its dates and includes them; shop and cashier match any
// part of the name.
TEST_P(TillSalesTest, ShiftLogFilters)
{
    // B2 runs past midnight, from the 2nd to 01:00 on the 3rd, so a start range ending on the 2nd
    // and a handover range of the 3rd alone both find it.
    exec("INSERT INTO QTOnOverOrder (OrderNo, ShopNo, CashierNo, OnTime, OverTime, SaleAmount, OverFlag) VALUES (?,?,?,?,?,?,1)",
         {{"B1", "P1", "C1", "2026-12-01 09:00:00", "2026-12-01 18:00:00", 100},
          {"B2", "P1", "C1", "2026-12-02 09:00:00", "2026-12-03 01:00:00", 200},
          {"B3", "P2", "C2", "2026-12-03 09:00:00", "2026-12-03 18:00:00", 300}});
    struct Case {
        QDate onFrom, onTo, overFrom, overTo;
        const char *shop, *cashier;
        QStringList rows;
    };
    const QDate d1(2026, 12, 1), d2(2026, 12, 2), d3(2026, 12, 3);
    // Empty braces give an invalid QDate, which stands for a date not entered. No name contains a
    // quote, % or _, so an empty result shows they are taken as text; % as a wildcard would return
    // all three shifts.
    const Case cases[] = {
        {{}, {}, {}, {}, "", "", {"B1", "B2", "B3"}},
        {d1, d2, {}, {}, "", "", {"B1", "B2"}},
        {d1, d2, d3, {}, "", "", {"B1", "B2"}},        // a handover range with one date is ignored
        {{}, {}, d3, d3, "", "", {"B2", "B3"}},
        {{}, {}, {}, {}, "河", "", {"B1", "B2"}},
        {{}, {}, {}, {}, "", "二号", {"B3"}},
        {{}, {}, {}, {}, "", "'", {}},
        {{}, {}, {}, {}, "%", "", {}},                 // % and _ are searched as typed
        {{}, {}, {}, {}, "", "_", {}},
    };
    for (const Case &c : cases) {
        retail::ShiftLogFilter f{c.onFrom, c.onTo, c.overFrom, c.overTo, QString::fromUtf8(c.shop), QString::fromUtf8(c.cashier)};
        const Dataset rows = retail::QueryShiftLog(db(), f);
        QStringList got;
        for (int r = 0; r < rows.rowCount(); ++r)
            got << rows.value(r, QStringLiteral("OrderNo")).toString();
        // The lists are compared in order, so the query must return the shifts in the order of
        // their numbers as well.
        EXPECT_EQ(got, c.rows) << c.shop << c.cashier;
    }
    grantAll("frmQTOnOverLog");
    ASSERT_TRUE(menu->click(QStringLiteral("NQTCashierLog")));
    pumpEvents();
    auto *log = qobject_cast<retail::TfrmQTOnOverLog *>(host->findMdiForm(QStringLiteral("frmQTOnOverLog")));
    ASSERT_NE(log, nullptr);
    // With nothing entered yet the window lists all three shifts, so the later count of 1 comes
    // from the shop text.
    EXPECT_EQ(log->dtsMain.rowCount(), 3);
    // Part of 北京路店 only, which leaves B3.
    log->edtShop->setText(QStringLiteral("北京"));
    log->btQueryClick();
    EXPECT_EQ(log->dtsMain.rowCount(), 1);
    // An over-long text is refused with the program's message; the last result stays.
    messages.clear();
    // Far above the limit of 1000, even if the edit cuts it to QLineEdit's default maximum of
    // 32767.
    log->edtCashier->setText(QString(50000, QLatin1Char('x')));
    log->btQuery->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("查询内容不能超过1000个字符！")});
    EXPECT_EQ(log->dtsMain.rowCount(), 1);
}

TAVRO_INSTANTIATE_ENGINES(TillSalesTest);

} // namespace
