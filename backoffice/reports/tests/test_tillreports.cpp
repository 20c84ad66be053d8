#include "standardfixture.h"

#include "tavro/documentforms/rootorderbill.h"
#include "tavro/retail/registerforms.h"
#include "tavro/widgets/dateinput.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QLineEdit>

using namespace tavro;
using namespace tavro::reporttest;
using core::TfrmRootReport;

namespace {

// Till sales of this month by two cashiers, one with a shop assistant of a counter, a sale of the
// month before, and two handed-over shifts a month apart beside one still open; for an operator
// with the till reports' and the till-sale viewer's view rights.
class TillReports : public StandardReportFixture {
protected:
    void SetUp() override
    {
        StandardReportFixture::SetUp();
        if (IsSkipped())
            return;
        const Dataset modules =
            db().query(QStringLiteral("SELECT ModuleId FROM XTModule WHERE GroupNo='8500' OR ModuleNo='frmQTSaleOrder'"));
        for (int i = 0; i < modules.rowCount(); ++i)
            exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', ?, '01')", {{modules.value(i, QStringLiteral("ModuleId"))}});
        exec("INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme, StoreNo) VALUES (?,?,?,?)", {{"P1", "01", "一店", "K1"}});
        exec("INSERT INTO QTShopTem (ShopTemNo, ShopTemCode, ShopTemName, ShopNo) VALUES (?,?,?,?)", {{"T1", "GZ01", "男装柜", "P1"}});
        exec("INSERT INTO QTCashier (CashierNo, CashierCode, CashierName, ShopNo) VALUES (?,?,?,?)",
             {{"CA1", "SY01", "王五", "P1"}, {"CA2", "SY02", "O'Hara", "P1"}});
        exec("INSERT INTO JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, ShopTemNo) VALUES (?,?,?,?)", {{"E1", "DG01", "小李", "T1"}});
        const QDateTime lastMonth = dateTime(monthStart.addDays(-1));
        exec("INSERT INTO QTSaleOrder (OrderNo, OrderDate, StoreNo, ShopNo, CashierNo, EmployeeNo, CashAmount, BankCardAmount, RealAmount, Amount) "
             "VALUES (?,?,?,?,?,?,?,?,?,?)",
             {{"Q1", dateTime(serverToday), "K1", "P1", "CA1", "E1", 100.0, 0.0, 100.0, 100.0},
              {"Q2", dateTime(serverToday), "K1", "P1", "CA2", QVariant(), 0.0, 50.0, 50.0, 50.0},
              {"Q3", lastMonth, "K1", "P1", "CA1", "E1", 999.0, 0.0, 999.0, 999.0}});
        exec("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, OrigPrice, Price, Amount) VALUES (?,?,?,?,?,?,?)",
             {{"Q1", 1, "G1", 2.0, 60.0, 50.0, 100.0}, {"Q2", 1, "G2", 5.0, 10.0, 10.0, 50.0}, {"Q3", 1, "G1", 9.0, 111.0, 111.0, 999.0}});
        exec("INSERT INTO QTOnOverOrder (OrderNo, ShopNo, CashierNo, OnTime, OverTime, GetAmount, OverFlag) VALUES (?,?,?,?,?,?,?)",
             {{"B1", "P1", "CA1", dateTime(serverToday), dateTime(serverToday), 80.0, 1},
              {"B2", "P1", "CA1", lastMonth, lastMonth, 10.0, 1},
              {"B3", "P1", "CA2", dateTime(serverToday), QVariant(), 5.0, 0}});
        retail::registerForms(core::formRegistry());
    }

    QLineEdit *edit(QWidget &w, const char *name) { return w.findChild<QLineEdit *>(QString::fromLatin1(name)); }
};

// The cashier total of the month; a row opens the detail restricted to that cashier, whose boxes
// show the cashier's code and name; a detail row opens the sale in the till-sale viewer.
TEST_P(TillReports, CashierTotalToDetailToSale)
{
    TfrmRootReport *total = openReport("N263", "frmQryQTXSCashierTotal");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(column(*total, "CashierCode"), (QStringList{QStringLiteral("SY01"), QStringLiteral("SY02")}));
    EXPECT_DOUBLE_EQ(total->dbgReport->footerValue(QStringLiteral("Amount")).toDouble(), 150);
    EXPECT_DOUBLE_EQ(total->dbgReport->footerValue(QStringLiteral("BankCardAmount")).toDouble(), 50);
    ASSERT_TRUE(moveTo(*total, "CashierCode", QStringLiteral("SY02")));
    total->OpenDrillDown(total->ViewFormType());
    pumpEvents();
    TfrmRootReport *detail = report("frmQryQTXSCashierDetail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(column(*detail, "OrderNo"), QStringList{QStringLiteral("Q2")});
    EXPECT_EQ(edit(*detail, "suiCashierName")->text(), QStringLiteral("O'Hara"));
    EXPECT_EQ(edit(*detail, "suiEdtCashierCode")->text(), QStringLiteral("SY02"));
    // The boxes now restrict the detail's own queries as well.
    detail->suiBtQuery->click();
    EXPECT_EQ(column(*detail, "OrderNo"), QStringList{QStringLiteral("Q2")});
    detail->OpenDrillDown(detail->ViewFormType());
    pumpEvents();
    QWidget *sale = host->findMdiForm(QStringLiteral("frmQTSaleOrder"));
    ASSERT_NE(sale, nullptr);
}

// 卡类积分情况表 reads each card's points and their total at two places, on the screen and on its
// print; the stored figures stay as the divisions left them.
TEST_P(TillReports, CardPointsReadAtTwoPlacesOnScreenAndPaper)
{
    exec("INSERT INTO QTCards (CardNo, CardsCode, HolderNAme, CardType, PointTotal) VALUES (?,?,?,?,?)",
         {{"1", "K001", "甲", "会员卡", 72518.9999999998}, {"2", "K002", "乙", "会员卡", 604.0 / 7}, {"3", "K003", "丙", "会员卡", -0.0000000002}});
    loadShippedReports();
    exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) SELECT '01', ModuleId, '05' FROM XTModule WHERE GroupNo='8500'");
    TfrmRootReport *r = openReport("N273", "frmQryCardsTotal");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(column(*r, "CardsCode"), (QStringList{QStringLiteral("K001"), QStringLiteral("K002"), QStringLiteral("K003")}));
    const int points = r->dbgReport->columnIndex(QStringLiteral("PointTotal"));
    const QAbstractItemModel *shown = r->dbgReport->model();
    QStringList cells;
    for (int row = 0; row < 3; ++row)
        cells << shown->data(shown->index(row, points), Qt::DisplayRole).toString();
    EXPECT_EQ(cells, (QStringList{QStringLiteral("72519"), QStringLiteral("86.29"), QStringLiteral("0")}));
    EXPECT_EQ(r->dbgReport->footerText(points), QStringLiteral("72605.29"));
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT PointTotal FROM QTCards WHERE CardNo='2'")).toDouble(), 604.0 / 7);

    QAction *print = nullptr;
    for (QAction *a : r->suiPrintMenu->actions())
        if (a->objectName().startsWith(QLatin1String("Pm")) && !print)
            print = a;
    ASSERT_NE(print, nullptr);
    core::Login().AccPrintPreview = false;
    const QStringList printed = coretest::printedPageTexts([print] { print->trigger(); });
    for (const char *figure : {"72519", "86.29", "72605.29"})
        EXPECT_TRUE(printed.contains(QString::fromLatin1(figure))) << figure << ": " << printed.join(u'|').toStdString();
    for (const QString &text : printed)
        EXPECT_FALSE(text.contains(QStringLiteral("99999")) || text.contains(QStringLiteral("85714")) || text.startsWith(u'-')) << text.toStdString();
}

// Counters are the counters of the sales' shop assistants; the name box restricts them.
TEST_P(TillReports, CounterSales)
{
    TfrmRootReport *r = openReport("N268", "frmQryQTXSShopTemTotal");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(column(*r, "ShopTemCode"), (QStringList{QString(), QStringLiteral("GZ01")}));
    edit(*r, "suiEdtShopTemName")->setText(QStringLiteral("男装柜"));
    r->suiBtQuery->click();
    EXPECT_EQ(column(*r, "ShopTemCode"), QStringList{QStringLiteral("GZ01")});
    EXPECT_DOUBLE_EQ(r->dbgReport->footerValue(QStringLiteral("Quantity")).toDouble(), 2);
}

// A sale without a shop assistant (so without a counter) is totalled under an empty key; each
// total row, the empty one included, opens the detail of exactly its sales.
TEST_P(TillReports, ATotalRowWithOrWithoutAKeyOpensItsOwnSales)
{
    const struct {
        const char *command, *total, *key, *detail;
        QString value;
        QStringList orders;
    } cases[] = {
        {"N265", "frmQryQTXSEmployeeTotal", "EmployeeCode", "frmQryQTXSEmployeeDetail", QString(), {QStringLiteral("Q2")}},
        {"N265", "frmQryQTXSEmployeeTotal", "EmployeeCode", "frmQryQTXSEmployeeDetail", QStringLiteral("DG01"), {QStringLiteral("Q1")}},
        {"N268", "frmQryQTXSShopTemTotal", "ShopTemCode", "frmQryQTXSShopTemDetail", QString(), {QStringLiteral("Q2")}},
        {"N268", "frmQryQTXSShopTemTotal", "ShopTemCode", "frmQryQTXSShopTemDetail", QStringLiteral("GZ01"), {QStringLiteral("Q1")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.total) + " '" + c.value.toStdString() + "'");
        TfrmRootReport *total = openReport(c.command, c.total);
        ASSERT_NE(total, nullptr);
        ASSERT_TRUE(moveTo(*total, c.key, c.value));
        total->OpenDrillDown(total->ViewFormType());
        pumpEvents();
        TfrmRootReport *detail = report(c.detail);
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(column(*detail, "OrderNo"), c.orders);
        core::CloseForm(detail);
        core::CloseForm(total);
        pumpEvents();
    }
}

// The withdrawal report opens on the handover times of the current month: closed shifts only.
TEST_P(TillReports, WithdrawalsOnTheHandoverMonth)
{
    TfrmRootReport *r = openReport("N274", "frmQryQTOverTotal");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->dtBeginDate->date(), monthStart);
    EXPECT_EQ(column(*r, "OrderNo"), QStringList{QStringLiteral("B1")});
    EXPECT_DOUBLE_EQ(r->dbgReport->footerValue(QStringLiteral("GetAmount")).toDouble(), 80);
}

TAVRO_INSTANTIATE_ENGINES(TillReports);

} // namespace
