/*
 * Follows processing orders through their reports: from the order total to its material lines to
 * the order document, and through two material totals that sum what was taken and returned. The
 * fixture seeds one order and the rights to reach it, while the material test adds its own
 * documents and rights before opening a report. Expected figures are worked out from these rows,
 * so changing a seeded quantity, date or flag means changing the expectations too.
 */
#include "standardfixture.h"

#include "tavro/documentforms/rootorderbill.h"
#include "tavro/production/registerforms.h"

#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/messages.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

using namespace tavro;
using namespace tavro::reporttest;
using core::TfrmRootReport;

namespace {

// The processing-order reports for an operator with their rights and the processing order's
// view right: one approved order of this month with two material lines, five of ten received.
class ProductionReports : public StandardReportFixture {
protected:
    void SetUp() override
    {
        StandardReportFixture::SetUp();
        if (IsSkipped())
            return;
        // Two modules with three right types each give six rows; the document opened at the end of
        // the drill-down has its own right below.
        for (const char *module : {"530003", "530004"})
            for (const char *type : {"01", "05", "06"})
                exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', ?, ?)", {{module, type}});
        exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', '520002', '01')");
        exec("INSERT INTO JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName) VALUES (?,?,?)", {{"D1", "01", "裁剪车间"}});
        // Ten ordered less five in store leaves the 5 expected in the UnFinishQty footer.
        exec("INSERT INTO SCManuOrder (OrderNo, OrderDate, DepartmentNo, GoodsNo, Quantity, InStoreQty, CheckFlag) VALUES (?,?,?,?,?,?,1)",
             {{"SC0001", dateTime(serverToday), "D1", "G1", 10.0, 5.0}});
        // Two lines for one order make its number appear twice in the detail. Their TakeQuantity
        // values, 8 and 0, give the footer of 8.
        exec("INSERT INTO SCManuOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, TakeQuantity) VALUES (?,?,?,?,?)",
             {{"SC0001", 1, "G2", 20.0, 8.0}, {"SC0001", 2, "G1", 1.0, 0.0}});
        // The last drill-down opens frmSCManuOrder, a production form, so the registry is filled
        // before a test runs.
        production::registerForms(core::formRegistry());
    }
};

} // namespace

// The processing-order total shows the month's order with its quantities and opens its line
// detail, whose rows open the processing order.
TEST_P(ProductionReports, ProcessingOrderTotalToDetailToDocument)
{
    TfrmRootReport *total = openReport("j1", "frmQrySCManuDetail");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->windowTitle(), QStringLiteral("加工单汇总表"));
    EXPECT_EQ(total->lblExplain->text(), QStringLiteral("【 时间段:本月 】"));
    ASSERT_EQ(column(*total, "OrderNo"), QStringList{QStringLiteral("SC0001")});
    EXPECT_DOUBLE_EQ(total->dbgReport->footerValue(QStringLiteral("UnFinishQty")).toDouble(), 5);
    total->OpenDrillDown(total->ViewFormType());
    pumpEvents();
    QPointer<TfrmRootReport> detail = report("frmQrySCManuDetail_TT");
    ASSERT_FALSE(detail.isNull());
    EXPECT_EQ(column(*detail, "OrderNo"), (QStringList{QStringLiteral("SC0001"), QStringLiteral("SC0001")}));
    EXPECT_DOUBLE_EQ(detail->dbgReport->footerValue(QStringLiteral("TakeQuantity")).toDouble(), 8);
    detail->OpenDrillDown(detail->ViewFormType());
    pumpEvents();
    // The cast gives null both when no such window is open and when it is of another type, so one
    // check covers both.
    auto *order = qobject_cast<documentforms::TfrmRootOrderBill *>(host->findMdiForm(QStringLiteral("frmSCManuOrder")));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->dtsMain.value(QStringLiteral("OrderNo")).toString(), QStringLiteral("SC0001"));
}

// The material totals run their own query on the chosen period: they open on the server's day
// without a month period, ask for both dates, count approved takes and returns only, and narrow by their boxes.
TEST_P(ProductionReports, MaterialTotalsQueryTheirPeriodWithTheBoxesAsParameters)
{
    for (const char *module : {"530014", "530015"})
        exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', ?, '01')", {{module}});
    // The day before the month starts lies outside both periods queried below, the server's day
    // and the month to date.
    const QDate lastMonth = monthStart.addDays(-1);
    // LL01 is the one take that may count: LL02 is approved but too early, LL03 is of today but
    // has CheckFlag 0. Letting them in would raise the G2 take from 8 to 108 or 58.
    exec("INSERT INTO SCTakeMaterial (OrderNo, OrderDate, StoreNo, DepartmentNo, CheckFlag) VALUES (?,?,?,?,?)",
         {{"LL01", dateTime(serverToday), "K1", "D1", 1}, {"LL02", dateTime(lastMonth), "K1", "D1", 1},
          {"LL03", dateTime(serverToday), "K1", "D1", 0}});
    exec("INSERT INTO SCTakeMaterialDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES (?,?,?,?)",
         {{"LL01", 1, "G2", 8.0}, {"LL01", 2, "G1", 2.0}, {"LL02", 1, "G2", 100.0}, {"LL03", 1, "G2", 50.0}});
    exec("INSERT INTO SCReturnMaterial (OrderNo, OrderDate, StoreNo, DepartmentNo, CheckFlag) VALUES (?,?,?,?,1)",
         {{"TL01", dateTime(serverToday), "K1", "D1"}});
    exec("INSERT INTO SCReturnMaterialDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES (?,?,?,?)", {{"TL01", 1, "G2", 3.0}});

    // Each expected row reads label, goods code, taken, returned, used; the goods report has no
    // separate label. For G2, 8 taken less 3 returned gives 5 used. The second case types a
    // department that has no documents, so its narrowed list is empty.
    const struct {
        const char *command, *form, *caption, *labelColumn, *box, *boxValue;
        QStringList rows, narrowed;
    } cases[] = {
        {"N294", "frmQrySCTakeGoodsTotal", "商品领料汇总表", "GoodsCode", "suiEdtGoodsCode", "SP002", {"SP001 2 0 2", "SP002 8 3 5"},
         {"SP002 8 3 5"}},
        {"N295", "frmQrySCTakeDepGoodsTotal", "部门车间领料汇总表", "DepartmentName", "suiEdtDepartment", "其他车间",
         {"裁剪车间 SP001 2 0 2", "裁剪车间 SP002 8 3 5"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        // A new recorder for each case starts the message count at zero. It is declared before the
        // scope that points to it, so it is destroyed after that scope.
        RecordingPresenter messages;
        ScopedMessagePresenter scope(&messages);
        TfrmRootReport *r = openReport(c.command, c.form);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->windowTitle(), QString::fromUtf8(c.caption));
        // The date pair starts on the server's day, with no period of the month and no explanation.
        EXPECT_EQ(r->dtBeginDate->date(), serverToday);
        EXPECT_EQ(r->lblExplain->text(), QString());
        // Reads the dataset afresh on each call, so the same lambda serves before and after every
        // query.
        const auto rows = [&] {
            QStringList out;
            for (int i = 0; i < r->dtsReport.rowCount(); ++i) {
                QStringList parts;
                if (QString::fromLatin1(c.labelColumn) != QStringLiteral("GoodsCode"))
                    parts << r->dtsReport.value(i, QString::fromLatin1(c.labelColumn)).toString();
                parts << r->dtsReport.value(i, QStringLiteral("GoodsCode")).toString();
                // QString::number drops trailing zeros, so 8.0 compares as "8".
                for (const char *f : {"TakeQty", "ReturnQty", "UsedQty"})
                    parts << QString::number(r->dtsReport.value(i, QString::fromLatin1(f)).toDouble());
                out << parts.join(QLatin1Char(' '));
            }
            return out;
        };
        EXPECT_EQ(rows(), c.rows);
        // An empty begin date must bring up the message; both dates are then set again so that the
        // next query can run.
        r->dtBeginDate->clear();
        r->suiBtQuery->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择开始日期和结束日期！")});
        r->dtBeginDate->setDate(monthStart);
        r->dtEndDate->setDate(serverToday);
        r->suiBtQuery->click();
        // Widening the period to the month start keeps the rows the same, because LL02 is still a
        // day too early. The used quantities 2 and 5 add up to the footer of 7.
        EXPECT_EQ(rows(), c.rows);
        EXPECT_DOUBLE_EQ(r->dbgReport->footerValue(QStringLiteral("UsedQty")).toDouble(), 7);
        EXPECT_FALSE(r->lblExplain->text().isEmpty());
        auto *box = r->findChild<QLineEdit *>(QString::fromLatin1(c.box));
        ASSERT_NE(box, nullptr);
        box->setText(QString::fromUtf8(c.boxValue));
        r->suiBtQuery->click();
        EXPECT_EQ(rows(), c.narrowed);
        EXPECT_TRUE(r->lblExplain->text().contains(QString::fromUtf8(c.boxValue))) << r->lblExplain->text().toStdString();
        // The one message is from the cleared date; the later queries, even one that finds no
        // rows, must add none.
        EXPECT_EQ(messages.texts().size(), 1);
    }
}

TAVRO_INSTANTIATE_ENGINES(ProductionReports);
