// Purchase advice: open sales order rows set against the stock, marked shortages turned into one
// purchase order through the window, as a plain operator opens it from the menu.
#include "coretestsupport.h"
#include "mainwindowfixture.h"

#include "advice/purchaseadvice.h"

#include "tavro/core/billno.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rootreport.h"
#include "tavro/core/textdate.h"
#include "tavro/core/modulestore.h"
#include "tavro/reports/registerforms.h"
#include "tavro/trade/registerforms.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace tavro;
using coretest::pumpEvents;

namespace {

// Every test starts from one order, XD01, for one goods in three colour-size rows: one short with
// some stock, one short with no stock row, and one that comes out at nothing. The helpers drive
// the real widgets by object name, and the results are then read back from the database and from
// the recorded messages.
class PurchaseAdvice : public coretest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A skip raised in the base SetUp ends just that function, so it has to be asked for here
        // before the database is touched.
        if (IsSkipped())
            return;
        loadShippedSet();
        core::Login().OrganCode = QStringLiteral("01");
        logInOperator("01", "op1", "张三");
        for (const char *type : {"01", "05", "06"})
            grant("820090", type);
        exec("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, StopFlag) VALUES ('S1', 'GYS01', '东方布业', 0)");
        exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES ('C1', 'KH01', '城南店', 0)");
        exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, SRefPrice, StopFlag) VALUES ('G1', 'SP001', '衬衫', 20, 0)");
        const QDateTime today(core::GetServerTime().date(), QTime(9, 0));
        exec("INSERT INTO XSOrder (OrderNo, OrderDate, ClientNo, CheckFlag) VALUES ('XD01', ?, 'C1', 1)", {{today}});
        // The line total agrees with its colour-size rows: 10 + 4 + 0.3 = 14.3.
        exec("INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES ('XD01', 1, 'G1', 14.3)");
        // Red M: 10 ordered, 3 in stock; blue M: 4 ordered, none in stock; red L: 0.3 ordered, 0.1
        // sent and 0.2 in stock, a shortage of nothing that adds up in binary to -2.8e-17.
        exec("INSERT INTO XSOrderDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity, OutStoreQty) VALUES ('XD01', 1, ?, ?, ?, ?)",
             {{"R", "M", 10.0, 0.0}, {"B", "M", 4.0, 0.0}, {"R", "L", 0.3, 0.1}});
        // Blue M gets no stock row at all, so its shortage of 4 also shows that a missing stock
        // row counts as zero.
        exec("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) VALUES ('G1', 'K1', ?, ?, ?)",
             {{"R", "M", 3.0}, {"R", "L", 0.2}});
        reports::registerForms(core::formRegistry());
        trade::registerForms(core::formRegistry());
        openMainWindow();
        // The host is a static pointer shared by the report forms, so it is set once the window is
        // open and taken back in TearDown before the base dismantles the window.
        core::TfrmRootReport::setDrillDownHost(host.get());
    }

    void TearDown() override
    {
        if (!IsSkipped())
            core::TfrmRootReport::setDrillDownHost(nullptr);
        MainWindowTest::TearDown();
    }

    // Gives null when the menu opened no such form or one of another type, so callers assert on
    // the result. The click is checked with EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    core::TfrmRootReport *openAdvice()
    {
        EXPECT_TRUE(menu->click(QStringLiteral("N38")));
        pumpEvents();
        return dynamic_cast<core::TfrmRootReport *>(host->findMdiForm(QStringLiteral("frmQryXSOrderToJH")));
    }

    void chooseSupplier(QWidget *w, const QString &name)
    {
        auto *box = w->findChild<QLineEdit *>(QStringLiteral("suiEdit2"));
        box->setText(name);
        // setText() does not emit editingFinished, the signal a user causes by leaving the box, so
        // it is sent by hand.
        emit box->editingFinished();
    }

    // Events are pumped after the click so that queued work is done before the caller looks at the
    // outcome.
    void click(QWidget *w, const char *name)
    {
        w->findChild<QPushButton *>(QString::fromLatin1(name))->click();
        pumpEvents();
    }

    int sent() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM XSOrderDetailCS WHERE SendFlag=1")).toInt(); }
};

// Runs the conversion twice on the same order, with the zero-shortage box ticked and then cleared.
// Both passes must give one order line of 7 + 4 = 11 pieces at 20, so 220; they differ in whether
// red L gets a row of quantity 0 and is marked as sent.
TEST_P(PurchaseAdvice, TwoColoursOfOneGoodsBecomeOneLineWithTheirColourSizeRows)
{
    const struct {
        bool skipZero;
        QList<QVariantList> cells;  // colour, size, quantity
        int marked;
    } cases[] = {{true, {{"B", "M", 4.0}, {"R", "M", 7.0}}, 2}, {false, {{"B", "M", 4.0}, {"R", "L", 0.0}, {"R", "M", 7.0}}, 3}};
    for (const auto &c : cases) {
        // Clearing SendFlag brings the rows of the pass before back into the report, and the
        // purchase tables are emptied so that the counts below start from nothing.
        db().exec(QStringLiteral("UPDATE XSOrderDetailCS SET SendFlag=0"));
        db().exec(QStringLiteral("DELETE FROM JHOrderDetailCS"));
        db().exec(QStringLiteral("DELETE FROM JHOrderDetail"));
        db().exec(QStringLiteral("DELETE FROM JHOrder"));
        core::TfrmRootReport *advice = openAdvice();
        ASSERT_NE(advice, nullptr);
        ASSERT_EQ(advice->dtsReport.rowCount(), 3);
        // locate() makes red M the current row, which the value() call without a row number then
        // reads: 10 ordered less 3 in stock is 7.
        advice->dtsReport.locate(QStringList{QStringLiteral("ColorNo"), QStringLiteral("SizeNo")}, {QStringLiteral("R"), QStringLiteral("M")});
        EXPECT_EQ(advice->dtsReport.value(QStringLiteral("NoStQty")).toDouble(), 7);
        // This button marks the rows for conversion; without it the conversion asks for goods, as
        // the refusal test shows.
        click(advice, "SpeedButton1");
        chooseSupplier(advice, QStringLiteral("东方布业"));
        advice->findChild<QCheckBox *>(QStringLiteral("suiCheckBox1"))->setChecked(c.skipZero);
        messages.clear();
        click(advice, "suiButton2");
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("转换成功！")});

        const Dataset order = db().query(QStringLiteral("SELECT OrderNo, SupplierNo, Memo, Amount FROM JHOrder"));
        ASSERT_EQ(order.rowCount(), 1);
        EXPECT_EQ(order.text(QStringLiteral("SupplierNo")), QStringLiteral("S1"));
        EXPECT_EQ(order.text(QStringLiteral("Memo")), QStringLiteral("由[销售订单与库存对比表转换生成]"));
        const Dataset lines = db().query(QStringLiteral("SELECT SerialNo, GoodsNo, Quantity, Price, Amount FROM JHOrderDetail"));
        ASSERT_EQ(lines.rowCount(), 1);
        EXPECT_EQ(lines.value(0, QStringLiteral("Quantity")).toDouble(), 11);
        EXPECT_EQ(lines.value(0, QStringLiteral("Amount")).toDouble(), 220);
        EXPECT_EQ(order.value(0, QStringLiteral("Amount")).toDouble(), 220);
        // The sort matches the order of the expected cells: B before R, then L before M.
        const Dataset cells = db().query(QStringLiteral("SELECT SerialNo, ColorNo, SizeNo, Quantity FROM JHOrderDetailCS ORDER BY ColorNo, SizeNo"));
        ASSERT_EQ(cells.rowCount(), c.cells.size()) << c.skipZero;
        for (int i = 0; i < cells.rowCount(); ++i) {
            EXPECT_EQ(cells.value(i, QStringLiteral("SerialNo")).toInt(), 1);
            EXPECT_EQ(cells.value(i, QStringLiteral("ColorNo")).toString(), c.cells.at(i).at(0).toString());
            EXPECT_EQ(cells.value(i, QStringLiteral("SizeNo")).toString(), c.cells.at(i).at(1).toString());
            // The comparison is exact, so red L must be stored as a true 0 and not as the tiny
            // negative remainder of the subtraction.
            EXPECT_EQ(cells.value(i, QStringLiteral("Quantity")).toDouble(), c.cells.at(i).at(2).toDouble());
        }
        // A skipped zero row is not marked as sent, so it stays on offer: 3 - 2 = 1 row is left in
        // the first pass and 3 - 3 = 0 in the second.
        EXPECT_EQ(sent(), c.marked);
        // Re-run at once: the sent rows are no longer offered.
        EXPECT_EQ(advice->dtsReport.rowCount(), 3 - c.marked);
        core::CloseForm(advice);
        pumpEvents();
    }
}

// The missing goods are reported before the missing supplier. After that the conversion is run
// again and again with a later statement failing, until it gets through, and each failure must
// leave no order, no sent mark and no used number.
TEST_P(PurchaseAdvice, RefusalsAndAFailedConversionLeaveNothingBehind)
{
    core::TfrmRootReport *advice = openAdvice();
    ASSERT_NE(advice, nullptr);
    click(advice, "suiButton2");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择商品！")});
    click(advice, "SpeedButton1");
    messages.clear();
    click(advice, "suiButton2");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择供应商！")});

    chooseSupplier(advice, QStringLiteral("东方布业"));
    // The number the next purchase order would get, asked for with false; the loop expects the
    // same answer after each failure, and the finished order must carry it.
    const QString next = core::NewBillNumber(QStringLiteral("JHOrder"), false);
    bool converted = false;
    // The limit of 60 ends the loop if the conversion never succeeds; the assertion on converted
    // after it then fails.
    for (int failAt = 1; failAt <= 60 && !converted; ++failAt) {
        messages.clear();
        db().failStatementAt(failAt);
        // Neither the marked rows nor the supplier are set again, so a failed conversion must also
        // leave the user's choices in place.
        click(advice, "suiButton2");
        // The failure is switched off before the checks, which run statements of their own.
        db().failStatementAt(0);
        // Converted (the re-run after it may meet the failure instead).
        converted = !messages.texts().isEmpty() && messages.texts().first() == QStringLiteral("转换成功！");
        if (converted)
            break;  // every statement of the conversion has failed once
        ASSERT_EQ(messages.texts().size(), 1) << failAt;
        EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("转采购订单失败，原因："))) << failAt;
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JHOrder")).toInt(), 0) << failAt;
        EXPECT_EQ(sent(), 0) << failAt;
        EXPECT_EQ(core::NewBillNumber(QStringLiteral("JHOrder"), false), next) << failAt;
    }
    ASSERT_TRUE(converted);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT OrderNo FROM JHOrder")).toString(), next);
}

// TEST_P merely defines the tests; an instantiation like this one gives them their parameters and
// makes them run.
TAVRO_INSTANTIATE_ENGINES(PurchaseAdvice);

} // namespace
