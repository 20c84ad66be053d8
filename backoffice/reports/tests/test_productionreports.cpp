#include "standardfixture.h"

#include "tavro/documentforms/rootorderbill.h"
#include "tavro/production/registerforms.h"

#include <QLabel>
#include <QPointer>

using namespace tavro;
using namespace tavro::reporttest;
using core::TfrmRootReport;

namespace {

// The processing-order reports for an operator with their rights and the processing order's
// view right: one approved order of this month with two material lines, five of ten received.
class ProductionReports : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        if (IsSkipped())
            return;
        for (const char *module : {"530003", "530004"})
            for (const char *type : {"01", "05", "06"})
                exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', ?, ?)", {{module, type}});
        exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', '520002', '01')");
        exec("INSERT INTO JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName) VALUES (?,?,?)", {{"D1", "01", "裁剪车间"}});
        exec("INSERT INTO SCManuOrder (OrderNo, OrderDate, DepartmentNo, GoodsNo, Quantity, InStoreQty, CheckFlag) VALUES (?,?,?,?,?,?,1)",
             {{"SC0001", dateTime(serverToday), "D1", "G1", 10.0, 5.0}});
        exec("INSERT INTO SCManuOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, TakeQuantity) VALUES (?,?,?,?,?)",
             {{"SC0001", 1, "G2", 20.0, 8.0}, {"SC0001", 2, "G1", 1.0, 0.0}});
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
    auto *order = qobject_cast<documentforms::TfrmRootOrderBill *>(host->findMdiForm(QStringLiteral("frmSCManuOrder")));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->dtsMain.value(QStringLiteral("OrderNo")).toString(), QStringLiteral("SC0001"));
}

TAVRO_INSTANTIATE_ENGINES(ProductionReports);
