#include "openingstock.h"
#include "documentwindowfixture.h"
#include "tavro/platform/procedures.h"

#include "planning.h"
#include "requery.h"

#include "tavro/core/formregistry.h"
#include "tavro/masterdata/registerforms.h"
#include "tavro/production/registerforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QLabel>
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
        for (const char *module : {"520008", "520009", "520010", "520011"})
            for (const char *type : {"01", "02", "03", "04"})
                grant(module, type);
        const QString delivery = QDate::currentDate().addDays(5).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CSOptions, CGroupNo, SGroupNo, CombineFlag, StopFlag) "
             "VALUES (?,?,?,?,?,?,?,?,0)",
             {{"P1", "JK001", "夹克", "件", 0, "001", "001", 1}});
        exec("INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES (?,?,?)", {{"P1", "G2", 3}});
        exec("UPDATE JBStore SET MrpFlag=1 WHERE StoreNo='K1'", {{}});
        coretest::approveOpeningStock(db(), QStringLiteral("K1"), {{QStringLiteral("P1"), QStringLiteral("001"), QStringLiteral("001"), 10}});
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

// Stock that exactly covers orders of 0.1 and 0.2 (the vest P2, 0.3 in K1) needs no production:
// the wizard suggests the jackets alone and its confirmation makes no plan of the vest.
TEST_P(PlanningDialogs, StockExactlyCoveringDecimalOrdersProposesNoPlan)
{
    const QString delivery = QDate::currentDate().addDays(6).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CSOptions, CGroupNo, SGroupNo, CombineFlag, StopFlag) "
         "VALUES (?,?,?,?,?,?,?,?,0)",
         {{"P2", "MJ001", "马甲", "件", 0, "001", "001", 1}});
    exec("INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES (?,?,?)", {{"P2", "G2", 1}});
    coretest::approveOpeningStock(db(), QStringLiteral("K1"), {{QStringLiteral("P2"), QStringLiteral("001"), QStringLiteral("001"), 0.3}});
    exec("INSERT INTO XSOrder (OrderNo, OrderDate, DeliveryDate, ClientNo, CheckFlag) VALUES (?,?,?,?,1)",
         {{"SO2", delivery, delivery, "KH1"}, {"SO3", delivery, delivery, "KH1"}});
    exec("INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES (?,?,?,?)", {{"SO2", 1, "P2", 0.1}, {"SO3", 1, "P2", 0.2}});
    runDialog<production::TfrmSCSOmrpBala>("N9", [&](production::TfrmSCSOmrpBala &d) {
        ASSERT_EQ(d.dtsLines.rowCount(), 3);
        d.btAll->click();
        d.btNext1->click();
        ASSERT_EQ(d.pgMain->currentIndex(), 1);
        ASSERT_EQ(d.dtsSuggest.rowCount(), 1);
        EXPECT_EQ(d.dtsSuggest.value(0, QStringLiteral("GoodsNo")).toString(), QStringLiteral("P1"));
        EXPECT_EQ(d.dtsSuggest.value(0, QStringLiteral("Quantity")).toDouble(), 5);
        d.btNext2->click();
        d.btConfirm->click();
        EXPECT_EQ(messages.last().text, QStringLiteral("整合成功！"));
    });
    EXPECT_EQ(value("SELECT COUNT(*) FROM SCMPlan WHERE GoodsNo='P2'"), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM SCMPlan WHERE GoodsNo='P1'"), 1);
}

// The MRP run shows the next number, records the ticked planned line under it and shows it. Its
// two boxes, shown unticked, add to a run: "考虑安全库存" the goods' shortfall below its safety
// stock, "考虑损耗率" the materials of the plan with their loss rates.
TEST_P(PlanningDialogs, MrpRun)
{
    checkBooksThenOwnRows("the plan and the 20 in processing are rows of the case's own");
    exec("INSERT INTO SCMPlan (OrderNo, OrderDate, GoodsNo, Quantity, ManuQuantity, FinishDate, CheckFlag) VALUES (?,?,?,?,?,?,1)",
         {{"JH01", "2026-12-01 00:00:00", "P1", 50, 20, "2026-12-20 00:00:00"}});
    QString first;
    runDialog<production::TfrmMRPCalculate>("MRP2", [&](production::TfrmMRPCalculate &d) {
        ASSERT_EQ(d.dtsLines.rowCount(), 1);
        const QString preview = d.edtOrderNo->text();
        EXPECT_FALSE(preview.isEmpty());
        EXPECT_TRUE(d.chkSafe->isVisible() && d.chkLose->isVisible());
        EXPECT_FALSE(d.chkSafe->isChecked() || d.chkLose->isChecked());
        d.btAll->click();
        d.btRun->click();
        EXPECT_EQ(d.edtOrderNo->text(), preview);
        first = preview;
    });
    EXPECT_EQ(value("SELECT Quantity FROM SCMrpDetail WHERE BillOrderNo='JH01'"), 30);
    EXPECT_EQ(value("SELECT COUNT(*) FROM SCMrpDetail"), 1);

    // P1: safety stock 12 with 10 in the planning store, another 3 in a store that does not plan;
    // three G2 per P1 at 10 % loss
    exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES (?,?,?,0)", {{"K2", "CK02", "门店"}});
    coretest::approveOpeningStock(db(), QStringLiteral("K2"), {{QStringLiteral("P1"), QStringLiteral("001"), QStringLiteral("001"), 3}});
    exec("UPDATE JBGoods SET MinStorage=? WHERE GoodsNo=?", {{12, "P1"}});
    exec("UPDATE JBGoodsCombine SET LoseRate=? WHERE GoodsNo=? AND CGoodsNo=?", {{10, "P1", "G2"}});
    QString second;
    runDialog<production::TfrmMRPCalculate>("MRP2", [&](production::TfrmMRPCalculate &d) {
        d.btAll->click();
        QTest::mouseClick(d.chkSafe, Qt::LeftButton);
        QTest::mouseClick(d.chkLose, Qt::LeftButton);
        d.btRun->click();
        second = d.edtOrderNo->text();
    });
    ASSERT_NE(second, first);
    const Dataset rows = db().query(QStringLiteral("SELECT OrderName, GoodsNo, Quantity, InOutFlag, COALESCE(BillOrderNo,'') AS B FROM SCMrpDetail "
                                                   "WHERE OrderNo=? ORDER BY OrderName, GoodsNo"),
                                    Params{second});
    QStringList got;
    for (int r = 0; r < rows.rowCount(); ++r)
        got << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(rows.value(r, 0).toString(), rows.value(r, 1).toString())
                   .arg(rows.value(r, 2).toDouble())
                   .arg(rows.value(r, 3).toInt())
                   .arg(rows.value(r, 4).toString());
    got.sort();
    EXPECT_EQ(got, (QStringList{QStringLiteral("安全库存需求 P1 2 0 "), QStringLiteral("物料需求 G2 99 1 JH01"), QStringLiteral("计划生产需求 P1 30 0 JH01")}));
}

// The flows of a goods come in one order on both engines: an open sales-order line without a
// delivery date is due at once and comes before every dated flow, then the days in order, within a
// day inflows first.
TEST_P(PlanningDialogs, FlowsWithoutADayComeFirstOnEveryEngine)
{
    checkBooksThenOwnRows("the orders and the plan are rows of the case's own");
    // SO1 (the fixture's) is due in five days; SO9 and the plan's finish in ten.
    const QString later = QDate::currentDate().addDays(10).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    exec("INSERT INTO XSOrder (OrderNo, OrderDate, DeliveryDate, ClientNo, CheckFlag) VALUES (?,?,?,?,1)",
         {{"SO0", "2026-12-01 00:00:00", QVariant(), "KH1"}, {"SO9", "2026-12-01 00:00:00", later, "KH1"}});
    exec("INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES (?,?,?,?)", {{"SO0", 1, "P1", 4}, {"SO9", 1, "P1", 6}});
    exec("INSERT INTO SCMPlan (OrderNo, OrderDate, GoodsNo, Quantity, ManuQuantity, FinishDate, CheckFlag) VALUES (?,?,?,?,?,?,1)",
         {{"JH01", "2026-12-01 00:00:00", "P1", 50, 0, later}});
    const ProcedureCall call = db().call(QStringLiteral("P_MrpCalSCPlan"), {QStringLiteral("P1")});
    ASSERT_TRUE(call.rows);
    QStringList flows;
    for (int r = 0; r < call.rows->rowCount(); ++r)
        flows << call.rows->value(r, QStringLiteral("OrderNo")).toString();
    EXPECT_EQ(flows, (QStringList{QStringLiteral("SO0"), QStringLiteral("SO1"), QStringLiteral("JH01"), QStringLiteral("SO9")}));
}

// The projected-stock query: the wizard shows the run's working projection of the suggested
// goods; after confirmation the menu's query shows the confirmed one by day and by month, with
// the flows behind it; it asks for a goods, names one it cannot find and one never consolidated.
TEST_P(PlanningDialogs, ProjectedStockQuery)
{
    const QDate today = db().scalar(QStringLiteral("SELECT GetDate()")).toDateTime().date();
    const QString suggested = today.addDays(4).toString(QStringLiteral("yyyy-MM-dd"));
    const QString delivered = today.addDays(5).toString(QStringLiteral("yyyy-MM-dd"));
    // Label, sales need, suggestion and projected stock of each period with a movement.
    const auto moves = [](const production::TfrmQrySCRequery &q) {
        QStringList out;
        for (int r = 0; r < q.dtsPeriods.rowCount(); ++r) {
            const double need = q.dtsPeriods.value(r, QStringLiteral("OrderNeedQty")).toDouble();
            const double made = q.dtsPeriods.value(r, QStringLiteral("SCQty")).toDouble();
            if (need != 0 || made != 0)
                out << QStringLiteral("%1 %2 %3 %4")
                           .arg(q.dtsPeriods.value(r, QStringLiteral("WorkDate")).toString())
                           .arg(need)
                           .arg(made)
                           .arg(q.dtsPeriods.value(r, QStringLiteral("TuiSuanQty")).toDouble());
        }
        return out;
    };
    QStringList fromWizard;
    bool wizardSeen = false;
    core::ScopedModalRunner runner([&](QWidget *form) {
        if (auto *q = qobject_cast<production::TfrmQrySCRequery *>(form)) {
            q->show();
            pumpEvents();
            EXPECT_EQ(q->intIsZhengHeFilter, 0);
            EXPECT_EQ(q->edtGoodsCode->text(), QStringLiteral("JK001"));
            fromWizard = moves(*q);
            return 0;
        }
        auto *d = qobject_cast<production::TfrmSCSOmrpBala *>(form);
        if (!d)
            return 0;
        wizardSeen = true;
        d->show();
        pumpEvents();
        d->btAll->click();
        d->btNext1->click();
        d->btRequery->click();
        d->btNext2->click();
        messages.clear();
        d->btConfirm->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("整合成功！")});
        return 0;
    });
    ASSERT_TRUE(menu->click(QStringLiteral("N9")));
    pumpEvents();
    ASSERT_TRUE(wizardSeen);
    EXPECT_EQ(fromWizard, (QStringList{suggested + QStringLiteral(" 0 5 15"), delivered + QStringLiteral(" 15 0 0")}));

    bool seen = false;
    core::ScopedModalRunner query([&](QWidget *form) {
        auto *q = qobject_cast<production::TfrmQrySCRequery *>(form);
        if (!q)
            return 0;
        seen = true;
        q->show();
        pumpEvents();
        EXPECT_EQ(q->intIsZhengHeFilter, 1);
        EXPECT_EQ(q->dtsPeriods.rowCount(), 0);
        messages.clear();
        q->btQuery->click();
        q->edtGoodsCode->setText(QStringLiteral("NOPE"));
        q->btQuery->click();
        q->edtGoodsCode->setText(QStringLiteral("SP002"));
        q->btQuery->click();
        EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("请选择您要查询的商品！"), QStringLiteral("没有找到该商品！"),
                                                 QStringLiteral("该商品没有需求整合数据！")}));
        q->edtGoodsCode->setText(QStringLiteral("JK001"));
        q->btQuery->click();
        EXPECT_EQ(q->lblOpening->text(), QStringLiteral("期初库存：10"));
        EXPECT_EQ(q->lblPlanDate->text(), QStringLiteral("计划日期：") + today.toString(QStringLiteral("yyyy-MM-dd")));
        EXPECT_FALSE(q->chkSafe->isChecked());
        EXPECT_EQ(moves(*q), fromWizard);
        // flows: the suggestion in, the order out
        QStringList flows;
        for (int r = 0; r < q->dtsFlows.rowCount(); ++r)
            flows << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(q->dtsFlows.value(r, QStringLiteral("WorkDate")).toString(), q->dtsFlows.value(r, QStringLiteral("OrderName")).toString(),
                              q->dtsFlows.value(r, QStringLiteral("OrderNo")).toString())
                         .arg(q->dtsFlows.value(r, QStringLiteral("InQuantity")).toDouble())
                         .arg(q->dtsFlows.value(r, QStringLiteral("OutQuantity")).toDouble());
        EXPECT_EQ(flows, (QStringList{suggested + QStringLiteral(" 建议生产  5 0"), delivered + QStringLiteral(" 销售订单 SO1 0 15")}));
        // by month the same movements end on the same stock
        q->cmbCalendar->setCurrentIndex(2);
        double need = 0, made = 0;
        for (int r = 0; r < q->dtsPeriods.rowCount(); ++r) {
            need += q->dtsPeriods.value(r, QStringLiteral("OrderNeedQty")).toDouble();
            made += q->dtsPeriods.value(r, QStringLiteral("SCQty")).toDouble();
        }
        EXPECT_EQ(q->dtsPeriods.rowCount(), 5);
        EXPECT_EQ(need, 15);
        EXPECT_EQ(made, 5);
        q->dtsPeriods.last();
        EXPECT_EQ(q->dtsPeriods.toDouble(QStringLiteral("TuiSuanQty")), 0);
        // the goods picked by its name alone, back to days
        q->edtGoodsCode->clear();
        q->edtGoodsName->setText(QStringLiteral("夹克"));
        q->btSelectGoods->click();
        EXPECT_EQ(q->edtGoodsName->text(), QStringLiteral("夹克"));
        q->cmbCalendar->setCurrentIndex(0);
        EXPECT_EQ(moves(*q), fromWizard);
        EXPECT_EQ(messages.texts().size(), 3);
        return 0;
    });
    ASSERT_TRUE(menu->click(QStringLiteral("N12")));
    pumpEvents();
    EXPECT_TRUE(seen);
}

TAVRO_INSTANTIATE_ENGINES(PlanningDialogs);
