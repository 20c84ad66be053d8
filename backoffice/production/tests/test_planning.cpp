#include "documentwindowfixture.h"

#include "planning.h"

#include "tavro/core/formregistry.h"
#include "tavro/masterdata/registerforms.h"
#include "tavro/production/registerforms.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using namespace tavro;
using coretest::pumpEvents;

namespace {

// The planning dialogs, opened through their menu commands by a plain operator: the jacket P1
// made by a bill of materials, 10 of it in K1 (a store counted by planning), and an approved
// sales order of 15 jackets delivered in five days.
class PlanningDialogs : public doctest::DocumentWindowFixture {
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        if (IsSkipped())
            return;
        for (const char *module : {"520008", "520009", "520010"})
            for (const char *type : {"01", "02", "03", "04"})
                grant(module, type);
        const QString delivery = QDate::currentDate().addDays(5).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CSOptions, CGroupNo, SGroupNo, CombineFlag, StopFlag) "
             "VALUES (?,?,?,?,?,?,?,?,0)",
             {{"P1", "JK001", "夹克", "件", 0, "001", "001", 1}});
        exec("INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES (?,?,?)", {{"P1", "G2", 3}});
        exec("UPDATE JBStore SET MrpFlag=1 WHERE StoreNo='K1'", {{}});
        exec("INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity) VALUES (?,?,?)", {{"P1", "K1", 10}});
        exec("INSERT INTO XSOrder (OrderNo, OrderDate, DeliveryDate, ClientNo, CheckFlag) VALUES (?,?,?,?,1)",
             {{"SO1", delivery, delivery, "KH1"}});
        exec("INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES (?,?,?,?)", {{"SO1", 1, "P1", 15}});
    }
    void registerForms() override
    {
        masterdata::registerForms(core::formRegistry());
        production::registerForms(core::formRegistry());
    }
    // Runs the modal dialog of the command, handing it to act once shown.
    template <class D> void runDialog(const char *command, const std::function<void(D &)> &act)
    {
        bool seen = false;
        core::ScopedModalRunner runner([&](QWidget *form) {
            auto *d = qobject_cast<D *>(form);
            if (!d)
                return 0;
            seen = true;
            d->show();
            pumpEvents();
            act(*d);
            return 0;
        });
        EXPECT_TRUE(menu->click(QLatin1String(command)));
        pumpEvents();
        EXPECT_TRUE(seen) << command;
    }
    double value(const char *sql) { return db().scalar(QString::fromUtf8(sql)).toDouble(); }
};

} // namespace

// The plan generator lists the open line, turns the ticked one into a plan of its quantity and
// lists it no more.
TEST_P(PlanningDialogs, PlansFromSalesOrders)
{
    runDialog<production::TfrmAutoCreatePlan>("NSCMpalnChange", [&](production::TfrmAutoCreatePlan &d) {
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(d.dtsLines.rowCount(), 1);
        d.btAll->click();
        d.btCreate->click();
        EXPECT_EQ(messages.last().text, QStringLiteral("转主计划单完毕！"));
        EXPECT_EQ(d.dtsLines.rowCount(), 0);
    });
    EXPECT_EQ(value("SELECT Quantity FROM SCMPlan WHERE SaleORder='SO1'"), 15);
    EXPECT_EQ(value("SELECT PlanFlag FROM XSOrderDetail WHERE OrderNo='SO1'"), 1);
}

// The wizard suggests the 5 jackets short of the order, and its confirmation makes the plan and
// keeps the projection.
TEST_P(PlanningDialogs, RequirementConsolidation)
{
    runDialog<production::TfrmSCSOmrpBala>("N9", [&](production::TfrmSCSOmrpBala &d) {
        ASSERT_EQ(d.dtsLines.rowCount(), 1);
        d.btAll->click();
        d.btNext1->click();
        ASSERT_EQ(d.pgMain->currentIndex(), 1);
        ASSERT_EQ(d.dtsSuggest.rowCount(), 1);
        EXPECT_EQ(d.dtsSuggest.toDouble(QStringLiteral("Quantity")), 5);
        d.btNext2->click();
        d.btConfirm->click();
        EXPECT_EQ(messages.last().text, QStringLiteral("整合成功！"));
    });
    EXPECT_EQ(value("SELECT Quantity FROM SCMPlan WHERE Memo='由销售订单需求整合生成'"), 5);
    EXPECT_EQ(value("SELECT COUNT(*) FROM SCMrpPlanBala WHERE IsZhengHe=1"), 3);
}

// The MRP run shows the next number, records the ticked planned line under it and shows it.
TEST_P(PlanningDialogs, MrpRun)
{
    exec("INSERT INTO SCMPlan (OrderNo, OrderDate, GoodsNo, Quantity, ManuQuantity, FinishDate, CheckFlag) VALUES (?,?,?,?,?,?,1)",
         {{"JH01", "2026-12-01 00:00:00", "P1", 50, 20, "2026-12-20 00:00:00"}});
    runDialog<production::TfrmMRPCalculate>("MRP2", [&](production::TfrmMRPCalculate &d) {
        ASSERT_EQ(d.dtsLines.rowCount(), 1);
        const QString preview = d.edtOrderNo->text();
        EXPECT_FALSE(preview.isEmpty());
        d.btAll->click();
        d.btRun->click();
        EXPECT_EQ(d.edtOrderNo->text(), preview);
    });
    EXPECT_EQ(value("SELECT Quantity FROM SCMrpDetail WHERE BillOrderNo='JH01'"), 30);
}

TAVRO_INSTANTIATE_ENGINES(PlanningDialogs);
