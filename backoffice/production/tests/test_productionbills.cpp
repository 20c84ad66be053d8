#include "openingstock.h"
#include "documentwindowfixture.h"

#include "productionbills.h"

#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/documentforms/loginsession.h"
#include "tavro/documentforms/rootselectorder.h"
#include "tavro/documents/productionkinds.h"
#include "tavro/masterdata/registerforms.h"
#include "tavro/production/registerforms.h"
#include "tavro/test/booksbalance.h"
#include "tavro/widgets/dateinput.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QToolButton>

using namespace tavro;
using coretest::pumpEvents;

namespace {

// The production windows, opened through their menu commands by a plain operator, with the
// workshop D1, the jacket P1 made of two M1 and three G2, and 100 of M1 and G2 in K1.
class ProductionWindows : public doctest::DocumentWindowFixture {
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        if (IsSkipped())
            return;
        exec("INSERT INTO JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName) VALUES (?,?,?)", {{"D1", "01", "裁剪车间"}});
        exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CSOptions, CGroupNo, SGroupNo, CostPrice, CombineFlag, StopFlag) "
             "VALUES (?,?,?,?,?,?,?,?,?,0)",
             {{"P1", "JK001", "夹克", "件", 0, "001", "001", 0, 1}, {"M1", "BL001", "布料", "米", 0, "001", "001", 5, 0}});
        exec("INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES (?,?,?)", {{"P1", "M1", 2}, {"P1", "G2", 3}});
        coretest::approveOpeningStock(db(), QStringLiteral("K1"), {{QStringLiteral("M1"), QStringLiteral("001"), QStringLiteral("001"), 100}, {QStringLiteral("G2"), QStringLiteral("001"), QStringLiteral("001"), 100}});
    }
    void registerForms() override
    {
        masterdata::registerForms(core::formRegistry());
        production::registerForms(core::formRegistry());
    }
    template <class W> W *openWindow(const char *command, const documents::DocumentKind &kind)
    {
        auto *w = qobject_cast<W *>(openDocumentWindow(QLatin1String(command), kind));
        EXPECT_NE(w, nullptr) << command;
        return w;
    }
    void save(documentforms::TfrmRootOrderBill &w)
    {
        w.bSave->trigger();
        ASSERT_FALSE(w.bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    }
    // The workshop D1 (its chooser is the department tree, a modal picker).
    static void setWorkshop(documentforms::TfrmRootOrderBill &w)
    {
        w.dtsMain.suspendHandlers();
        w.dtsMain.setValue(QStringLiteral("DepartmentNo"), QStringLiteral("D1"));
        w.dtsMain.setValue(QStringLiteral("DepartmentName"), QStringLiteral("裁剪车间"));
        w.dtsMain.resumeHandlers();
    }
    double value(const QString &sql, const Params &params = {}) { return db().scalar(sql, params).toDouble(); }
    double stock(const char *goods) { return value(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo=? AND StoreNo='K1'"), Params{QLatin1String(goods)}); }
    // Answers the picker of number with that document.
    static core::ModalRunner pick(const QString &caption, const QString &number)
    {
        return [caption, number](QWidget *form) {
            auto *p = qobject_cast<documentforms::TfrmRootSelectOrder *>(form);
            if (!p)
                return 0;
            EXPECT_EQ(p->windowTitle(), caption);
            p->show();
            pumpEvents();
            p->btQueryClick();
            for (int r = 0; r < p->dtsMain.rowCount(); ++r) {
                if (p->dtsMain.value(r, QStringLiteral("OrderNo")).toString() == number) {
                    p->dtsMain.moveTo(r);
                    p->btSelectClick();
                    return int(QDialog::Accepted);
                }
            }
            ADD_FAILURE() << number.toStdString() << " is not offered";
            return 0;
        };
    }
    // An approved plan of 100 jackets of which 30 are in processing.
    QString approvedPlan()
    {
        auto *w = openWindow<production::TfrmSCMPlan>("NSCMainPlanOrder", documents::masterPlanKind());
        if (!w)
            return {};
        w->bAdd->trigger();
        w->suidbGoodsName->setText(QStringLiteral("夹克"));
        w->ChoosePlanGoods();
        w->dtsMain.setValue(QStringLiteral("Quantity"), 100.0);
        w->dtDBFinshDate->setDate(QDate(2026, 12, 31));
        save(*w);
        w->bCheck->trigger();
        const QString no = w->HeaderText(QStringLiteral("OrderNo"));
        checkBooksThenOwnRows("30 of the plan are put into processing by a row of the case's own");
        exec("UPDATE SCMPlan SET ManuQuantity=30 WHERE OrderNo=?", {{no}});
        return no;
    }
};

} // namespace

// The plan window: goods chosen among those with a bill of materials (quantity 1), saved with
// the counter's number, approved and un-approved by its commands; a plan in processing refuses
// un-approval; it offers no red command.
TEST_P(ProductionWindows, MasterPlan)
{
    auto *w = openWindow<production::TfrmSCMPlan>("NSCMainPlanOrder", documents::masterPlanKind());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("主生产计划单"));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(w->bRed->isVisible());
    // one goods in the header and no lines: nothing to import or to lay out in colours and sizes
    EXPECT_TRUE(w->bAdd->isVisible());
    EXPECT_FALSE(w->btImport->isVisibleTo(w));
    EXPECT_FALSE(w->btColorSize->isVisibleTo(w));
    w->bAdd->trigger();
    w->suidbGoodsName->setText(QStringLiteral("夹克"));
    w->ChoosePlanGoods();
    EXPECT_EQ(w->HeaderText(QStringLiteral("GoodsNo")), QStringLiteral("P1"));
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("Quantity")), 1);
    EXPECT_EQ(w->suidbUnit->text(), QStringLiteral("件"));
    w->bSave->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("计划完工日期不能为空！ "));
    w->dtDBFinshDate->setDate(QDate(2026, 12, 31));
    w->dtsMain.setValue(QStringLiteral("Quantity"), 100.0);
    save(*w);
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity FROM SCMPlan WHERE OrderNo=?"), Params{no}), 100);
    w->bCheck->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT CheckFlag FROM SCMPlan WHERE OrderNo=?"), Params{no}), 1);
    EXPECT_TRUE(w->bUnCheck->isEnabled());
    w->bUnCheck->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT CheckFlag FROM SCMPlan WHERE OrderNo=?"), Params{no}), 0);
    w->bCheck->trigger();
    checkBooksThenOwnRows("the plan is put into processing by a row of the case's own");
    exec("UPDATE SCMPlan SET ManuQuantity=5 WHERE OrderNo=?", {{no}});
    w->bUnCheck->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("该单已加工，不能反审核！"));
    EXPECT_EQ(value(QStringLiteral("SELECT CheckFlag FROM SCMPlan WHERE OrderNo=?"), Params{no}), 1);
}

// The processing order cut from a plan of 100 with 30 in processing proposes 70 with the plan's
// finish date and the materials for 70; approving adds 70 to the plan; "完工" asks, then ticks the
// box; un-approval takes the 70 off again.
TEST_P(ProductionWindows, ProcessingOrderFromPlan)
{
    const QString plan = approvedPlan();
    auto *w = openWindow<production::TfrmSCManuOrder>("NSCMacOrder", documents::manuOrderKind());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("生产单"));
    w->btBB->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("单据不在编辑状态，不能选主生产计划单!"));
    w->bAdd->trigger();
    {
        core::ScopedModalRunner runner(pick(QStringLiteral("选择主生产计划单"), plan));
        w->btBB->trigger();
    }
    EXPECT_EQ(w->HeaderText(QStringLiteral("MPlanOrderNo")), plan);
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("Quantity")), 70);
    EXPECT_EQ(w->dbEndDate->date(), QDate(2026, 12, 31));
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("GoodsCode")).toString(), QStringLiteral("SP002"));
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), 210);
    EXPECT_EQ(w->dtsDetail.value(1, QStringLiteral("Quantity")).toDouble(), 140);
    setWorkshop(*w);
    w->dbBeginDate->setDate(QDate(2026, 12, 1));
    save(*w);
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    w->bCheck->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT ManuQuantity FROM SCMPlan WHERE OrderNo=?"), Params{plan}), 100);
    messages.answers = {QMessageBox::Yes};
    w->btAA->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("确实要做完工处理吗？"));
    EXPECT_TRUE(w->suiDBInAll->isChecked());
    w->btAA->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("该单已完工，不需再完工！"));
    w->bUnCheck->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT ManuQuantity FROM SCMPlan WHERE OrderNo=?"), Params{plan}), 30);
    EXPECT_EQ(value(QStringLiteral("SELECT InAllFlag FROM SCManuOrder WHERE OrderNo=?"), Params{no}), 0);
}

// The materials follow a quantity typed by keys over the one shown: the figures passed on the way
// ("" and "0" before "0.5", "0.000" before "0.0001") neither warn nor touch them; each quantity
// taken with Enter scales them exactly, on the quantity grid, and one still in its box when the
// order is saved counts. A zero taken warns and zeroes them; choosing the goods again refills them.
TEST_P(ProductionWindows, MaterialsFollowTheQuantityTyped)
{
    auto *w = openWindow<production::TfrmSCManuOrder>("NSCMacOrder", documents::manuOrderKind());
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    setWorkshop(*w);
    w->dbBeginDate->setDate(QDate(2026, 12, 1));
    w->dbEndDate->setDate(QDate(2026, 12, 31));
    w->suidbGoodsName->setText(QStringLiteral("夹克"));
    w->ChooseManuGoods();
    const auto materials = [w] {
        return std::pair{w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), w->dtsDetail.value(1, QStringLiteral("Quantity")).toDouble()};
    };
    ASSERT_EQ(materials(), std::pair(3.0, 2.0));
    const struct {
        const char *typed;
        double g2, m1;
    } steps[] = {{"0.5", 1.5, 1}, {"10", 30, 20}, {"0.0001", 0.0003, 0.0002}, {"2.5", 7.5, 5}};
    for (const auto &s : steps) {
        coretest::keysInto(w->suidbQuantity, QLatin1String(s.typed));
        QTest::keyClick(w->suidbQuantity, Qt::Key_Return);
        EXPECT_EQ(materials(), std::pair(s.g2, s.m1)) << s.typed;
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('\n')).toStdString();

    coretest::keysInto(w->suidbQuantity, QStringLiteral("0"));
    QTest::keyClick(w->suidbQuantity, Qt::Key_Return);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("成品数量不能为0！")});
    EXPECT_EQ(materials(), std::pair(0.0, 0.0));
    w->ChooseManuGoods();
    EXPECT_EQ(materials(), std::pair(3.0, 2.0));

    coretest::keysInto(w->suidbQuantity, QStringLiteral("1.5"));
    save(*w);
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity FROM SCManuOrder WHERE OrderNo=?"), Params{no}), 1.5);
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(Quantity) FROM SCManuOrderDetail WHERE OrderNo=? AND GoodsNo='G2'"), Params{no}), 4.5);
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(Quantity) FROM SCManuOrderDetail WHERE OrderNo=? AND GoodsNo='M1'"), Params{no}), 3);
    w->bCheck->trigger();
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("CheckFlag")), 1);
    EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_BOOKS_BALANCE(db());
}

// A take's lines are entered: its window offers no "选生产单". A return chooses an approved
// processing order of its workshop and proposes what was taken of it; choosing one order twice is
// refused; on approval the stock comes back and the order's taken quantities follow.
TEST_P(ProductionWindows, MaterialTakeAndReturn)
{
    auto *m = openWindow<production::TfrmSCManuOrder>("NSCMacOrder", documents::manuOrderKind());
    ASSERT_NE(m, nullptr);
    m->bAdd->trigger();
    m->suidbGoodsName->setText(QStringLiteral("夹克"));
    m->ChooseManuGoods();
    m->dtsMain.setValue(QStringLiteral("Quantity"), 10.0);
    setWorkshop(*m);
    m->dbBeginDate->setDate(QDate(2026, 12, 1));
    m->dbEndDate->setDate(QDate(2026, 12, 2));
    save(*m);
    m->bCheck->trigger();
    const QString manu = m->HeaderText(QStringLiteral("OrderNo"));

    auto *t = openWindow<production::TfrmSCTakeMaterial>("NSCTakeOrder", documents::takeMaterialKind());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->windowTitle(), QStringLiteral("领料单"));
    QStringList commands;
    for (QAction *a : t->findChildren<QAction *>())
        if (a->isVisible() && !a->text().isEmpty())
            commands << a->text();
    EXPECT_FALSE(commands.contains(QStringLiteral("选生产单"))) << commands.join(QLatin1Char('|')).toStdString();
    t->bAdd->trigger();
    t->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    setWorkshop(*t);
    typeGoods(*t, 0, QStringLiteral("SP002"));
    t->dtsDetail.setValue(QStringLiteral("Quantity"), 30.0);
    t->dtsDetail.post();
    save(*t);
    t->bCheck->trigger();
    EXPECT_EQ(stock("G2"), 70);

    // what was taken of the order earlier, by a take naming its lines
    {
        documents::Document take(documentforms::loginSession(), documents::takeMaterialKind());
        take.newDocument();
        take.header().setValue(QStringLiteral("StoreNo"), QStringLiteral("K1"));
        take.header().setValue(QStringLiteral("DepartmentNo"), QStringLiteral("D1"));
        const Dataset open = documents::ManuOrderMaterialLines(db(), manu, false);
        for (int r = 0; r < open.rowCount(); ++r) {
            Dataset &l = take.lines();
            l.append();
            l.setValue(QStringLiteral("SerialNo"), r + 1);
            l.setValue(QStringLiteral("GoodsNo"), open.value(r, QStringLiteral("GoodsNo")));
            l.setValue(QStringLiteral("Quantity"), open.value(r, QStringLiteral("Quantity")));
            l.setValue(QStringLiteral("RelatedOrderNo"), manu);
            l.setValue(QStringLiteral("OrderSerialNo"), open.value(r, QStringLiteral("SerialNo")));
            l.post();
        }
        take.save();
        take.approve();
    }
    EXPECT_EQ(stock("G2"), 40);
    auto *w = openWindow<production::TfrmReturnMaterial>("NSCTakeReOrder", documents::returnMaterialKind());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("退料单"));
    w->bAdd->trigger();
    ASSERT_NE(w->btBB, nullptr);
    w->btBB->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("请选择部门车间！"));
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    setWorkshop(*w);
    {
        core::ScopedModalRunner runner(pick(QStringLiteral("选择生产单"), manu));
        w->btBB->trigger();
        EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), 30);
        EXPECT_EQ(w->dtsDetail.value(1, QStringLiteral("Quantity")).toDouble(), 20);
        w->btBB->trigger();
        EXPECT_EQ(messages.last().text, QStringLiteral("该单已选过！"));
    }
    save(*w);
    // The lines filled from the order carry their base unit, as lines typed in do.
    EXPECT_EQ(storedLineUnits(QStringLiteral("SCReturnMaterialDetail"), w->HeaderText(QStringLiteral("OrderNo"))),
              (QStringList{QStringLiteral("G2 双 1 30 30双"), QStringLiteral("M1 米 1 20 20米")}));
    w->bCheck->trigger();
    EXPECT_EQ(stock("G2"), 70);
    EXPECT_EQ(stock("M1"), 100);
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(TakeQuantity) FROM SCManuOrderDetail WHERE OrderNo=?"), Params{manu}), 0);
}

// The stock-in books the goods at the stock price typed, the amount following quantity x price,
// and un-approval takes them out again.
TEST_P(ProductionWindows, ProductionStockIn)
{
    auto *w = openWindow<production::TfrmSCInStoreOrder>("NSCInStore", documents::inStoreKind());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("生产入库单"));
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    typeGoods(*w, 0, QStringLiteral("JK001"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 4.0);
    w->dtsDetail.setValue(QStringLiteral("CKPrice"), 50.0);
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("CKAmount")), 200);
    w->dtsDetail.post();
    save(*w);
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(value(QStringLiteral("SELECT CKAmount FROM SCInStoreOrder WHERE OrderNo=?"), Params{no}), 200);
    w->bCheck->trigger();
    EXPECT_EQ(stock("P1"), 4);
    EXPECT_EQ(value(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='P1'")), 50);
    w->bUnCheck->trigger();
    EXPECT_EQ(stock("P1"), 0);
}

// The production windows' base: figures typed into the stock price cell are checked as every
// document window checks them.
TEST_P(ProductionWindows, FiguresTypedIntoThePriceCellAreChecked)
{
    auto *w = openWindow<production::TfrmSCInStoreOrder>("NSCInStore", documents::inStoreKind());
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    typeGoods(*w, 0, QStringLiteral("JK001"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 4.0);
    w->dtsDetail.post();
    checkFigureCellTyping(*w, 0, QStringLiteral("CKPrice"), QStringLiteral("成本价"));
    EXPECT_DOUBLE_EQ(w->dtsDetail.value(0, QStringLiteral("CKAmount")).toDouble(), 320);
}

TAVRO_INSTANTIATE_ENGINES(ProductionWindows);
