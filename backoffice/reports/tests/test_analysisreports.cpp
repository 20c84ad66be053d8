#include "standardfixture.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/rights.h"
#include "tavro/widgets/dateinput.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QRegularExpression>
#include <QMenu>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tavro;
using namespace tavro::reporttest;
using core::TfrmRootReport;

namespace {

// Purchase receipts of this month from two suppliers, by a named buyer, a buyer with an empty name
// and none, with a return and an unapproved receipt; two deliveries with their cost. The operator
// holds the analysis reports' view rights, not the purchase-price right.
class AnalysisReports : public StandardReportFixture {
protected:
    void SetUp() override
    {
        StandardReportFixture::SetUp();
        if (IsSkipped())
            return;
        const Dataset modules = db().query(QStringLiteral("SELECT ModuleId FROM XTModule WHERE GroupNo='8600' OR ModuleNo='frmQryNewGoodsTotal'"));
        for (int i = 0; i < modules.rowCount(); ++i)
            exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', ?, '01')", {{modules.value(i, QStringLiteral("ModuleId"))}});
        exec("INSERT INTO JBEmployee (EmployeeNo, EmployeeCode, EmployeeName) VALUES (?,?,?)", {{"E1", "YW01", "赵六"}, {"E2", "YW02", ""}});
        exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName) VALUES (?,?,?)", {{"C1", "KH01", "百货"}});
        const QDateTime today = dateTime(serverToday);
        exec("INSERT INTO CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, EmployeeNo, InOutTypeNo, CheckFlag) VALUES (?,?,?,?,?,?,?)",
             {{"R1", today, "S1", "K1", "E1", 1, 1}, {"R2", today, "S2", "K1", QVariant(), 1, 1}, {"R3", today, "S2", "K1", "E2", 1, 1},
              {"R4", today, "S1", "K1", "E1", 2, 1}, {"R5", today, "S1", "K1", "E1", 1, 0}});
        exec("INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, BuyAmount, TaxAmount, Amount) VALUES (?,1,?,?,?,?,0,?)",
             {{"R1", "G1", 10.0, 50.0, 500.0, 500.0}, {"R2", "G2", 5.0, 10.0, 50.0, 50.0}, {"R3", "G2", 1.0, 10.0, 10.0, 10.0},
              {"R4", "G1", 2.0, 50.0, 100.0, 100.0}, {"R5", "G1", 99.0, 50.0, 4950.0, 4950.0}});
        exec("INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, CheckFlag) VALUES (?,?,?,?,1,1)",
             {{"X1", today, "C1", "K1"}, {"X2", today, "C1", "K1"}});
        exec("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, SaleAmount, TaxAmount, Amount, CKPrice, CKAmount) "
             "VALUES (?,1,?,?,?,?,0,?,?,?)",
             {{"X1", "G1", 3.0, 100.0, 300.0, 300.0, 40.0, 120.0}, {"X2", "G2", 1.0, 20.0, 20.0, 20.0, 8.0, 8.0}});
    }
};

// The supplier total nets returns and leaves unapproved receipts out, charts the amount per
// supplier and opens the supplier's lines with their purchase prices masked.
TEST_P(AnalysisReports, SupplierTotalToMaskedDetail)
{
    TfrmRootReport *total = openReport("N172", "frmQryCKSupplierTotal");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(column(*total, "SupplierName"), (QStringList{QStringLiteral("东方布业"), QStringLiteral("O'Neil制衣")}));
    EXPECT_EQ(column(*total, "Amount"), (QStringList{QStringLiteral("400"), QStringLiteral("60")}));
    EXPECT_FALSE(total->tbWord->isHidden());
    ASSERT_TRUE(moveTo(*total, "SupplierName", QStringLiteral("O'Neil制衣")));
    total->OpenDrillDown(total->ViewFormType());
    pumpEvents();
    TfrmRootReport *detail = report("frmQryCKSupplierDetail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(column(*detail, "OrderNo"), (QStringList{QStringLiteral("R2"), QStringLiteral("R3")}));
    for (const GridColumn &c : detail->dbgReport->columns())
        if (c.fieldName == QStringLiteral("Price") || c.fieldName == QStringLiteral("BuyAmount"))
            EXPECT_EQ(c.displayFormat, QStringLiteral("******")) << c.fieldName.toStdString();
}

// A goods row's detail says, beside the total's own conditions, which goods it was opened for:
// the row chosen by keys in the total's grid, its 明  细 pressed.
TEST_P(AnalysisReports, GoodsDetailNamesTheGoodsItWasOpenedFor)
{
    TfrmRootReport *total = openReport("N187", "frmQryCKXSGoodsTotal");
    ASSERT_NE(total, nullptr);
    const QString totalExplain = total->lblExplain->text();
    EXPECT_EQ(totalExplain, QStringLiteral("【 时间段:本月 】"));
    const int row = column(*total, "GoodsName").indexOf(QStringLiteral("袜子"));
    ASSERT_GE(row, 0);
    QTableView *grid = total->dbgReport->view();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(total->CurrentValue(QStringLiteral("GoodsName")), QStringLiteral("袜子"));
    ASSERT_TRUE(total->tbB->isVisible() && total->tbB->isEnabled());
    total->tbB->click();
    pumpEvents();
    TfrmRootReport *detail = report("frmQryCKXSGoodsDetail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(column(*detail, "OrderNo"), QStringList{QStringLiteral("X2")});
    EXPECT_EQ(detail->lblExplain->text(), totalExplain + QStringLiteral("并且【商品名称 等于 袜子】 "));
}

// A buyer total row without a name opens the lines whose buyer name is missing or empty.
TEST_P(AnalysisReports, NamelessBuyerRowOpensMissingAndEmptyNames)
{
    TfrmRootReport *total = openReport("N178", "frmQryCKEmployeeTotal");
    ASSERT_NE(total, nullptr);
    ASSERT_TRUE(moveTo(*total, "EmployeeCode", QStringLiteral("YW02")));
    total->OpenDrillDown(total->ViewFormType());
    pumpEvents();
    TfrmRootReport *detail = report("frmQryCKEmployeeDetail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(column(*detail, "OrderNo"), (QStringList{QStringLiteral("R2"), QStringLiteral("R3")}));
    EXPECT_DOUBLE_EQ(detail->dbgReport->footerValue(QStringLiteral("Quantity")).toDouble(), 6);
}

// The gross margin by goods shows no detail button, yet a double click opens the goods' margin lines.
TEST_P(AnalysisReports, MarginByGoodsOpensItsLinesOnADoubleClick)
{
    coretest::grantPriceViews(db(), core::Login().CurrentUserNo);  // the margins' totals are read whole
    TfrmRootReport *total = openReport("N221", "frmQryXSMLGoosTotal");
    ASSERT_NE(total, nullptr);
    EXPECT_TRUE(total->tbB->isHidden());
    EXPECT_DOUBLE_EQ(total->dbgReport->footerValue(QStringLiteral("ProfitAmount")).toDouble(), 192);
    ASSERT_TRUE(moveTo(*total, "GoodsCode", QStringLiteral("SP001")));
    total->dbgReportDblClick();
    pumpEvents();
    TfrmRootReport *detail = report("frmQryXSMLDetail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(column(*detail, "OrderNo"), QStringList{QStringLiteral("X1")});
    EXPECT_DOUBLE_EQ(detail->dbgReport->footerValue(QStringLiteral("ProfitAmount")).toDouble(), 180);
}

// The four gross-margin reports print their cost and margin masked for the operator, who lacks
// 查看成本价; granted it, each prints the figures (X1's cost 120 and margin 180 at least, or the
// totals 128 and 192).
TEST_P(AnalysisReports, MarginReportsPrintCostOnlyWithTheCostPriceRight)
{
    const struct {
        const char *command, *form;
    } reports[] = {{"N211", "frmQryXSMLClientTotal"}, {"N221", "frmQryXSMLGoosTotal"}, {"N212", "frmQryXSMLOrderDetail"}, {"N213", "frmQryXSMLDetail"}};
    const auto costFigures = [](const QStringList &texts) {
        QStringList out;
        for (const QString &t : texts) {
            bool ok = false;
            const double v = QString(t).remove(QLatin1Char(',')).toDouble(&ok);
            if (ok && (v == 120 || v == 180 || v == 128 || v == 192))
                out << t;
        }
        return out;
    };
    // The shipped print templates, and the reports' print right beside their view right.
    loadShippedReports();
    exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) SELECT '01', ModuleId, '05' FROM XTModule WHERE GroupNo='8600'");
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "查看成本价 granted" : "without 查看成本价");
        if (granted)
            exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) SELECT '01', ModuleId, '01' FROM XTModule WHERE ModuleNo='CostPriceView'");
        for (const auto &r : reports) {
            SCOPED_TRACE(r.form);
            TfrmRootReport *report = openReport(r.command, r.form);
            ASSERT_NE(report, nullptr);
            ASSERT_GT(report->dtsReport.rowCount(), 0);
            // The first template of the print menu, else the print button, straight to the printer.
            std::function<void()> print;
            for (QAction *a : report->suiPrintMenu->actions())
                if (a->objectName().startsWith(QLatin1String("Pm")) && !print)
                    print = [a] { a->trigger(); };
            if (auto *button = report->findChild<QToolButton *>(QStringLiteral("suitbPrint")); !print && button && !button->menu())
                print = [button] { button->click(); };
            ASSERT_TRUE(bool(print));
            const QString page = coretest::printedPdfText(print, QDir(core::programHome()).filePath(QStringLiteral("margin.pdf")));
            const QStringList printed = page.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            // The totals' line: a masked column's total is masked too, never a sum of masks (0).
            QStringList totals;
            for (const QString &line : page.split(u'\n'))
                if (line.contains(QStringLiteral("合计")))
                    totals = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            if (granted) {
                EXPECT_FALSE(costFigures(printed).isEmpty()) << page.toStdString();
                EXPECT_FALSE(printed.contains(core::PriceMaskedFormat)) << page.toStdString();
            } else {
                EXPECT_EQ(costFigures(printed), QStringList{}) << page.toStdString();
                EXPECT_TRUE(printed.contains(core::PriceMaskedFormat)) << page.toStdString();
                EXPECT_TRUE(totals.contains(core::PriceMaskedFormat)) << page.toStdString();
                EXPECT_FALSE(totals.contains(QStringLiteral("0"))) << totals.join(u' ').toStdString();
            }
            core::CloseForm(report);
            pumpEvents();
        }
    }
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(u'|').toStdString();
}

// The new goods report opens with an empty date pair on every receipt and delivery of the goods
// marked new, returns counted against them, beside the goods' whole stock.
TEST_P(AnalysisReports, NewGoodsMovements)
{
    exec("UPDATE JBGoods SET NewFlag=1 WHERE GoodsNo='G1'");
    exec("INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity, Amount) VALUES (?,?,?,?)", {{"G1", "K1", 5.0, 250.0}});
    TfrmRootReport *r = openReport("NReportNewSale", "frmQryNewGoodsTotal");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->dtBeginDate->isNull());
    ASSERT_EQ(column(*r, "GoodsCode"), QStringList{QStringLiteral("SP001")});
    EXPECT_EQ(column(*r, "InQuantity"), QStringList{QStringLiteral("8")});
    EXPECT_EQ(column(*r, "OutAmount"), QStringList{QStringLiteral("300")});
    EXPECT_EQ(column(*r, "Quantity"), QStringList{QStringLiteral("5")});
    r->dtBeginDate->setDate(serverToday.addDays(1));
    r->dtEndDate->setDate(serverToday.addDays(2));
    r->suiBtQuery->click();
    EXPECT_EQ(r->dtsReport.rowCount(), 0);
}

// A client chart report: every client counted by level at once, no condition panel or refresh,
// the bars of Qty per level; a double click hides the grid instead of drilling down.
TEST_P(AnalysisReports, ClientLevelChart)
{
    exec("INSERT INTO JBClientLevel (ClientLevelNo, LevelCode, LevelName) VALUES ('L1', '01', 'VIP')");
    exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, ClientLevelNo) VALUES (?,?,?,?)",
         {{"C2", "KH02", "专卖店", "L1"}, {"C3", "KH03", "加盟店", "L1"}});
    exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) SELECT '01', ModuleId, '01' FROM XTModule WHERE ModuleNo='frmQryClientLevel'");
    auto *r = qobject_cast<core::TfrmRootQryChart *>(openReport("N280", "frmQryClientLevel"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->windowTitle(), QStringLiteral("客户等级分析统计"));
    EXPECT_EQ(column(*r, "LevelName"), (QStringList{QStringLiteral("(无)"), QStringLiteral("VIP")}));
    EXPECT_EQ(column(*r, "Qty"), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_TRUE(r->pnlSimpleQuery->isHidden());
    EXPECT_TRUE(r->bbtBB->isHidden());
    EXPECT_TRUE(r->bbtCC->isHidden());
    const QList<QAbstractSeries *> series = r->DBChart2->chart()->series();
    ASSERT_EQ(series.size(), 1);
    auto *bars = qobject_cast<QBarSeries *>(series.front());
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->count(), 1);
    EXPECT_EQ(bars->barSets().front()->at(1), 2);
    r->dbgReportDblClick();
    EXPECT_TRUE(r->pnlReport->isHidden());
}

TAVRO_INSTANTIATE_ENGINES(AnalysisReports);

} // namespace
