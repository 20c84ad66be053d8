#include "demofixture.h"
#include "reportfixture.h"

#include "tavro/core/guidform.h"
#include "tavro/core/rights.h"
#include "tavro/core/maindock.h"
#include "tavro/documentforms/rootorderbill.h"
#include "tavro/platform/sqltext.h"
#include "tavro/production/registerforms.h"
#include "tavro/warehouse/registerforms.h"
#include "tavro/widgets/datagrid.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include "tavro/widgets/dateinput.h"
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTableView>
#include <QPointer>
#include <QMessageBox>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QTreeWidget>

using namespace tavro;
using namespace tavro::reportstest;
using core::TfrmRootReport;

namespace {

class AllOrderMsg : public ReportFixture {
protected:
    TfrmRootReport *openReport()
    {
        return openByMenu(QStringLiteral("NOrderAllMsg"), QStringLiteral("frmQryAllOrderMsg"));
    }

    bool selectRow(TfrmRootReport &r, const QString &orderNo)
    {
        return r.dtsReport.locate(QStringLiteral("OrderNo"), orderNo);
    }
};

TEST_P(AllOrderMsg, OpensFromItsMenuOnTheServerMonthForAPlainOperator)
{
    TfrmRootReport *r = openReport();
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->OpNoViewRight);
    EXPECT_EQ(r->windowTitle(), QStringLiteral("单据汇总信息"));
    EXPECT_EQ(r->dtBeginDate->date(), monthStart);
    EXPECT_EQ(r->dtEndDate->date(), monthEnd);
    EXPECT_EQ(r->lblExplain->text(), QStringLiteral("【 时间段:本月 】"));
    // Both ends of the month included, nothing outside; the warehouse return keeps its own name.
    QStringList numbers = column(r->dtsReport, QStringLiteral("OrderNo"));
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"JD01", "JD02", "JR01", "XD01"}));
    ASSERT_TRUE(selectRow(*r, QStringLiteral("JR01")));
    EXPECT_EQ(r->dtsReport.text(QStringLiteral("OrderType")), QStringLiteral("采购退货出库单"));
    EXPECT_EQ(r->dtsReport.text(QStringLiteral("UnitName")), QStringLiteral("东方布业"));
    ASSERT_TRUE(selectRow(*r, QStringLiteral("XD01")));
    EXPECT_EQ(r->dtsReport.text(QStringLiteral("UnitName")), QStringLiteral("城南店"));
    // Rows open documents; no footer; the type list offers the 29 names after an empty choice.
    EXPECT_FALSE(r->tbC->isHidden());
    EXPECT_TRUE(r->tbB->isHidden());
    EXPECT_FALSE(r->dbgReport->footerVisible());
    auto *types = r->findChild<QComboBox *>(QStringLiteral("suicmbOrderType"));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->count(), 30);
    EXPECT_EQ(types->itemText(20), QStringLiteral("盘点单(方法二)"));
    // The grid follows the shipped columns.
    EXPECT_GE(r->dbgReport->columnIndex(QStringLiteral("OrderType")), 0);
    EXPECT_EQ(r->dbgReport->frozenColumns(), 2);
    // It ships a print template of its rows.
    QStringList templates;
    for (const QAction *a : r->suiPrintMenu->actions())
        templates << a->text();
    EXPECT_TRUE(templates.contains(QStringLiteral("单据汇总信息"))) << templates.join(QLatin1Char(',')).toStdString();
}

TEST_P(AllOrderMsg, TypeBoxNarrowsTheRowsAndTheDashboardConditionIsUsedOnce)
{
    TfrmRootReport *r = openReport();
    ASSERT_NE(r, nullptr);
    auto *types = r->findChild<QComboBox *>(QStringLiteral("suicmbOrderType"));
    types->setCurrentText(QStringLiteral("进货订单"));
    r->suiBtQuery->click();
    EXPECT_EQ(column(r->dtsReport, QStringLiteral("OrderNo")), (QStringList{"JD01", "JD02"}));
    EXPECT_TRUE(r->lblExplain->text().contains(QStringLiteral("单据类型")));

    // What the dashboard's list of unapproved documents does, for a type with a quote in it too:
    // every unapproved document of the type, whatever the date pair shows.
    for (const QString type : {QStringLiteral("进货订单"), QStringLiteral("O'Brien单")}) {
        r->HandFilter(QStringLiteral(" COALESCE(CheckFlag,0)=0 And OrderType=") + sql::quote(type));
        r->suiBtQuery->click();
        EXPECT_EQ(r->lblExplain->text(), QString());
        EXPECT_EQ(column(r->dtsReport, QStringLiteral("OrderNo")),
                  (type.startsWith(QLatin1Char('O')) ? QStringList{} : QStringList{"JD00", "JD01", "JD09"}));
    }
    // The next query is the panel's again.
    r->suiBtQuery->click();
    EXPECT_EQ(column(r->dtsReport, QStringLiteral("OrderNo")), (QStringList{"JD01", "JD02"}));
}

// The dashboard's list of unapproved documents opens this report, the one the program ships, on
// the clicked type: every unapproved document of the type.
TEST_P(AllOrderMsg, TheDashboardsPendingRowOpensTheReportOnItsType)
{
    core::registerHomeForms(core::formRegistry());
    auto *dock = qobject_cast<core::TfrmMainDock *>(core::formRegistry().openSingle(QStringLiteral("TfrmMainDock"), *host, main.get()).form);
    ASSERT_NE(dock, nullptr);
    pumpEvents();
    dock->dtBeginDate->setDate(monthStart.addMonths(-1));
    dock->dtEndDate->setDate(monthEnd.addMonths(1));
    QTest::mouseClick(dock->findChild<QPushButton *>(QStringLiteral("cxButton5")), Qt::LeftButton);
    QTreeWidgetItem *orders = nullptr;
    for (int i = 0; i < dock->cxListView9->topLevelItemCount(); ++i)
        if (dock->cxListView9->topLevelItem(i)->text(0) == QStringLiteral("进货订单"))
            orders = dock->cxListView9->topLevelItem(i);
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->text(1), QStringLiteral("(3)张"));
    dock->cxListView9->setCurrentItem(orders);
    dock->cxListView9Click();
    pumpEvents();
    auto *r = qobject_cast<TfrmRootReport *>(host->findMdiForm(QStringLiteral("frmQryAllOrderMsg")));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->findChild<QComboBox *>(QStringLiteral("suicmbOrderType"))->currentText(), QStringLiteral("进货订单"));
    QStringList numbers = column(r->dtsReport, QStringLiteral("OrderNo"));
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"JD00", "JD01", "JD09"}));

    // A stock shortage row opens the shortage report on it, also for a plain operator.
    grant("830001", "01");
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName) VALUES ('G1', 'SP001', '衬衫')");
    exec("INSERT INTO JBWarnQty (GoodsNo, StoreNo, ColorNo, SizeNo, MinStorage, MaxStorage) VALUES ('G1', 'K1', '001', '001', 5, 0)");
    QTest::mouseClick(dock->findChild<QPushButton *>(QStringLiteral("cxButton5")), Qt::LeftButton);
    QTreeWidgetItem *lack = nullptr;
    for (int i = 0; i < dock->cxListView2->topLevelItemCount(); ++i)
        if (dock->cxListView2->topLevelItem(i)->text(0) == QStringLiteral("短缺商品"))
            lack = dock->cxListView2->topLevelItem(i);
    ASSERT_NE(lack, nullptr);
    dock->cxListView2->setCurrentItem(lack);
    dock->cxListView2Click();
    pumpEvents();
    auto *alarm = qobject_cast<TfrmRootReport *>(host->findMdiForm(QStringLiteral("frmQryCKGoodsLack")));
    ASSERT_NE(alarm, nullptr);
    EXPECT_FALSE(alarm->OpNoViewRight);
    EXPECT_EQ(column(alarm->dtsReport, QStringLiteral("GoodsCode")), QStringList{QStringLiteral("SP001")});
    EXPECT_DOUBLE_EQ(alarm->dtsReport.value(0, QStringLiteral("LackQuantity")).toDouble(), 5);
    core::CloseForm(alarm);
    core::CloseForm(dock);
    pumpEvents();
}

TEST_P(AllOrderMsg, PurchaseOrderRowOpensTheOrderOnceOwnedByTheReport)
{
    TfrmRootReport *r = openReport();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(selectRow(*r, QStringLiteral("JD02")));
    r->tbC->click();
    pumpEvents();
    auto *order = qobject_cast<documentforms::TfrmRootOrderBill *>(host->findMdiForm(QStringLiteral("frmBuyOrder")));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->dtsMain.text(QStringLiteral("OrderNo")), QStringLiteral("JD02"));

    // The same row again: the open window is replaced, so one window shows the order.
    ASSERT_TRUE(selectRow(*r, QStringLiteral("JD01")));
    r->dbgReportDblClick();
    pumpEvents();
    int windows = 0;
    for (QMdiSubWindow *w : area->subWindowList())
        windows += w->widget() && w->widget()->objectName() == QLatin1String("frmBuyOrder");
    EXPECT_EQ(windows, 1);
    order = qobject_cast<documentforms::TfrmRootOrderBill *>(host->findMdiForm(QStringLiteral("frmBuyOrder")));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->dtsMain.text(QStringLiteral("OrderNo")), QStringLiteral("JD01"));

    // A type the operator holds no right to is refused and opens nothing.
    const qsizetype open = area->subWindowList().size();
    ASSERT_TRUE(selectRow(*r, QStringLiteral("JR01")));
    messages.clear();
    r->dbgReportDblClick();
    pumpEvents();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("对不起！您没有权限使用该功能，请与系统管理员联系!")});
    EXPECT_EQ(area->subWindowList().size(), open);

    // Closing the report closes the document it opened.
    QPointer<QWidget> guard(order);
    order->bSave->setEnabled(false);
    core::CloseForm(r);
    pumpEvents();
    EXPECT_TRUE(guard.isNull() || host->findMdiForm(QStringLiteral("frmBuyOrder")) == nullptr);
}

// The list keeps one window per document kind: opening a second order where the first is being
// edited asks about that one by its number, names the one that would open and says what 否 keeps.
// 否 keeps the first open as it was; 是 closes it and opens the second.
TEST_P(AllOrderMsg, OpeningASecondDocumentNamesTheOneItWouldClose)
{
    TfrmRootReport *r = openReport();
    ASSERT_NE(r, nullptr);
    // The row, then its 单据 button.
    const auto openRow = [&](const char *orderNo) {
        ASSERT_TRUE(selectRow(*r, QLatin1String(orderNo)));
        QTest::mouseClick(r->tbC, Qt::LeftButton);
        pumpEvents();
    };
    openRow("JD01");
    QPointer<documentforms::TfrmRootOrderBill> order =
        qobject_cast<documentforms::TfrmRootOrderBill *>(host->findMdiForm(QStringLiteral("frmBuyOrder")));
    ASSERT_TRUE(order);
    auto *edit = order->findChild<QToolButton *>(QStringLiteral("suitbEdit"));
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);  // 修改
    pumpEvents();
    ASSERT_TRUE(order->bSave->isEnabled());

    const QString question = QStringLiteral("单据“JD01”的数据没有保存，打开单据“JD02”须先关闭它。\n"
                                            "确实要关闭它吗？选“否”则保留单据“JD01”及其数据，不打开单据“JD02”。");
    // Back to the list (its frame clicked), JD02 opened, the question answered.
    const auto openSecond = [&](QMessageBox::StandardButton answer) {
        area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(r->parentWidget()));
        pumpEvents();
        messages.clear();
        messages.answers = {answer};
        openRow("JD02");
        EXPECT_EQ(messages.texts(), QStringList{question});
    };
    openSecond(QMessageBox::No);
    ASSERT_TRUE(order) << "否 closed the order";
    EXPECT_EQ(order->dtsMain.text(QStringLiteral("OrderNo")), QStringLiteral("JD01"));
    EXPECT_TRUE(order->bSave->isEnabled());
    EXPECT_EQ(area->activeSubWindow() ? area->activeSubWindow()->widget() : nullptr, order.data());

    openSecond(QMessageBox::Yes);
    pumpEvents();
    auto *next = qobject_cast<documentforms::TfrmRootOrderBill *>(host->findMdiForm(QStringLiteral("frmBuyOrder")));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->dtsMain.text(QStringLiteral("OrderNo")), QStringLiteral("JD02"));
    EXPECT_FALSE(next->bSave->isEnabled());
}

TEST_P(AllOrderMsg, DocumentTypeNamesMapToTheirWindows)
{
    const struct {
        const char *caption;
        const char *className;
    } cases[] = {
        {"进货订单", "TfrmBuyOrder"},         {"采购退货出库单", "TfrmCKJHOrder"}, {"采购收货入库单", "TfrmCKJHOrder"},
        {"销售退货入库单", "TfrmCKXSOrder"},   {"盘点单(方法二)", "TfrmCKAllCheck"}, {"生产验收入库单", "TfrmSCInStoreOrder"},
        {"盘点单（方法二）", ""},             {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TfrmRootReport::DocumentClassOfType(QString::fromUtf8(c.caption)), QString::fromLatin1(c.className)) << c.caption;
    EXPECT_EQ(TfrmRootReport::DocumentTypeCaptions().size(), 29);
}

// Each document's amount in the column of what it is: a sale's under 金额, a purchase's under 进货金额
// and a transfer's cost under 成本金额. The operator, holding neither price right, reads the two
// withheld in every row (so the window and what leaves it show the mask); granted them, the figures.
TEST_P(AllOrderMsg, EachAmountInTheColumnOfWhatItIs)
{
    exec("INSERT INTO CKMove (OrderNo, OrderDate, OutStoreNo, InStoreNo, CKAmount, Operator, CheckFlag) VALUES (?,?,?,?,?,?,?)",
         {{"DB01", QDateTime(monthStart, QTime(10, 0)), "K1", "K1", 50.0, "张三", 0}});
    TfrmRootReport *r = openReport();
    ASSERT_NE(r, nullptr);
    const struct {
        const char *orderNo;
        QVariant amount, buy, cost;
    } rows[] = {{"XD01", 40.0, {}, {}}, {"JD01", {}, 100.0, {}}, {"JR01", {}, 30.0, {}}, {"DB01", {}, {}, 50.0}};
    const auto held = [&](const char *field) {
        const QVariant v = r->dtsReport.value(QString::fromLatin1(field));
        return isWithheld(v) ? QVariant(withheldText()) : v.isNull() ? QVariant() : QVariant(v.toDouble());
    };
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "granted" : "without the price rights");
        if (granted) {
            grantPriceViews();
            r->suiBtQuery->click();
        }
        for (const auto &row : rows) {
            SCOPED_TRACE(row.orderNo);
            ASSERT_TRUE(selectRow(*r, QString::fromLatin1(row.orderNo)));
            EXPECT_EQ(held("Amount"), row.amount);
            EXPECT_EQ(held("BuyAmount"), granted ? row.buy : QVariant(withheldText()));
            EXPECT_EQ(held("CKAmount"), granted ? row.cost : QVariant(withheldText()));
        }
        for (const char *field : {"BuyAmount", "CKAmount"}) {
            EXPECT_EQ(r->IsMaskedField(QString::fromLatin1(field)), !granted) << field;
            EXPECT_EQ(r->dbgReport->columns().at(r->dbgReport->columnIndex(QString::fromLatin1(field))).displayFormat == core::PriceMaskedFormat, !granted)
                << field;
        }
        EXPECT_FALSE(r->IsMaskedField(QStringLiteral("Amount")));
    }
}

// The stocktaking's warning of the store's unapproved documents opens this list on them: its dates
// reach from the oldest to the newest of them, and it lists those and nothing outside its dates.
TEST_P(AllOrderMsg, TheStocktakingWarningListsTheStoresUnapprovedDocumentsWithinItsDates)
{
    warehouse::registerForms(core::formRegistry());
    const QString module = db().scalar(QStringLiteral("SELECT ModuleId FROM XTModule WHERE ModuleNo='frmCKCheck'")).toString();
    ASSERT_FALSE(module.isEmpty());
    for (const char *type : {"01", "02", "03", "04"})
        grant(module.toLatin1().constData(), type);
    exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES ('K2','CK02','门店',0)");
    exec("INSERT INTO JHOrder (OrderNo, OrderDate, SupplierNo, StoreNo, Amount, CheckFlag) VALUES ('JD20', ?, 'S1', 'K2', 5, 0)",
         {{QDateTime(monthStart.addMonths(-3), QTime(9, 0))}});
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, StopFlag) VALUES ('G1','SP001','衬衫',0)");
    ASSERT_TRUE(menu->click(QStringLiteral("NCKCheck")));
    pumpEvents();
    auto *w = qobject_cast<documentforms::TfrmRootOrderBill *>(host->findMdiForm(QStringLiteral("frmCKCheck")));
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    messages.clear();
    w->dtsDetail.moveTo(0);
    w->dtsDetail.setValue(QStringLiteral("GoodsCode"), QStringLiteral("SP001"));
    pumpEvents();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("有对应的仓库单据未审核，建议先审核未审核单据再盘点！")});
    auto *r = dynamic_cast<TfrmRootReport *>(host->findMdiForm(QStringLiteral("frmQryAllOrderMsg")));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->dtBeginDate->date(), monthStart.addDays(-1));
    EXPECT_EQ(r->dtEndDate->date(), monthEnd.addDays(1));
    QStringList numbers = column(r->dtsReport, QStringLiteral("OrderNo"));
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"JD00", "JD01", "JD09", "JR01", "XD01"}));
    for (int row = 0; row < r->dtsReport.rowCount(); ++row) {
        r->dtsReport.moveTo(row);
        const QDate day = r->dtsReport.toDateTime(QStringLiteral("OrderDate")).date();
        EXPECT_TRUE(day >= r->dtBeginDate->date() && day <= r->dtEndDate->date()) << day.toString(Qt::ISODate).toStdString();
    }
    // A query of the dates typed narrower lists only what they select.
    r->dtBeginDate->setDate(monthStart);
    r->dtEndDate->setDate(monthEnd);
    r->suiBtQuery->click();
    numbers = column(r->dtsReport, QStringLiteral("OrderNo"));
    for (const QString &outside : {QStringLiteral("JD00"), QStringLiteral("JD09"), QStringLiteral("JD20")})
        EXPECT_FALSE(numbers.contains(outside)) << outside.toStdString();
}

// Every type the overview lists opens, from its row, its own window on that document, for a plain
// operator holding the view right of each document window.
TEST_P(AllOrderMsg, EveryTypeOpensItsWindowOnItsDocument)
{
    warehouse::registerForms(core::formRegistry());
    production::registerForms(core::formRegistry());
    const QDateTime day(monthStart, QTime(11, 0));
    const struct {
        const char *table, *orderNo, *type, *window;  // table empty: the fixture holds the document
        QString extra;  // one more column and its value, or empty
        QVariant extraValue;
    } cases[] = {
        {"", "JD01", "进货订单", "frmBuyOrder", {}, {}},
        {"JHReOrder", "JT01", "进货退回单", "frmBuyReturnOrder", {}, {}},
        {"", "XD01", "销售订单", "frmSaleOrder", {}, {}},
        {"XSReOrder", "XT01", "销售退回单", "frmSaleReturnOrder", {}, {}},
        {"CKJHCheck", "JS01", "采购收货入库单", "frmCKJHOrder", QStringLiteral("InOutTypeNo"), 1},
        {"", "JR01", "采购退货出库单", "frmCKJHOrder", {}, {}},
        {"CKXSCheck", "XC01", "销售发货出库单", "frmCKXSOrder", QStringLiteral("InOutTypeNo"), 1},
        {"CKXSCheck", "XC02", "销售退货入库单", "frmCKXSOrder", QStringLiteral("InOutTypeNo"), 2},
        {"JHExpense", "JF01", "采购费用单", "frmJHExpense", {}, {}},
        {"JHPay", "FK01", "采购付款单", "frmJHPay", {}, {}},
        {"XSExpense", "XF01", "销售费用单", "frmXSExpense", {}, {}},
        {"XSReceive", "SK01", "销售收款单", "frmXSPay", {}, {}},
        {"CKInitStore", "QC01", "期初库存录入单", "frmInitStoreGoods", {}, {}},
        {"CKMove", "DB01", "调拨单", "frmCKMove", QStringLiteral("OutStoreNo"), QStringLiteral("K1")},
        {"CKOtherInOut", "QT01", "其他收发货单", "frmCKOtherInOut", QStringLiteral("InOutFlag"), 0},
        {"CKCombine", "ZZ01", "组装单", "frmCKCombine", {}, {}},
        {"CKDepart", "CF01", "拆卸单", "frmCKDepart", {}, {}},
        {"CKLose", "BS01", "报损单", "frmCKLose", {}, {}},
        {"CKCheck", "PD01", "盘点单(方法一)", "frmCKCheck", {}, {}},
        {"CKWholeCheck", "QP01", "盘点单(方法二)", "frmCKAllCheck", {}, {}},
        {"CKSaveCheck", "LR01", "盘点数录入单(方法二)", "frmCKInputCheck", {}, {}},
        {"SCMPlan", "JH01", "主生产计划单", "frmSCMPlan", {}, {}},
        {"SCManuOrder", "SC01", "生产单", "frmSCManuOrder", {}, {}},
        {"SCTakeMaterial", "LL01", "领料单", "frmSCTakeMaterial", {}, {}},
        {"SCReturnMaterial", "TL01", "退料单", "frmReturnMaterial", {}, {}},
        {"SCInStoreOrder", "RK01", "生产验收入库单", "frmSCInStoreOrder", {}, {}},
        {"CWExpense", "QZ01", "其他费用单", "frmCWExpense", {}, {}},
        {"CWInCome", "QS01", "其他收入单", "frmCWIncome", {}, {}},
        {"CWBank", "YH01", "银行存取款单", "frmCWBank", {}, {}},
    };
    QStringList modules;
    for (const auto &c : cases) {
        modules << sql::quote(QString::fromLatin1(c.window));
        if (!*c.table)
            continue;
        const QString columns = c.extra.isEmpty() ? QString() : QStringLiteral(", ") + c.extra;
        const QString marks = c.extra.isEmpty() ? QString() : QStringLiteral(", ?");
        Params values{QString::fromLatin1(c.orderNo), day};
        if (!c.extra.isEmpty())
            values << c.extraValue;
        db().exec(QStringLiteral("INSERT INTO %1 (OrderNo, OrderDate, CheckFlag%2) VALUES (?, ?, 0%3)").arg(QString::fromLatin1(c.table), columns, marks),
                  values);
    }
    db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) SELECT '01', ModuleId, '01' FROM XTModule WHERE ModuleNo IN (")
              + modules.join(QLatin1Char(','))
              + QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM XTOPRight o WHERE o.UserNo='01' AND o.ModuleId=XTModule.ModuleId AND o.RightTypeNo='01')"));

    TfrmRootReport *r = openReport();
    ASSERT_NE(r, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.orderNo);
        ASSERT_TRUE(selectRow(*r, QString::fromLatin1(c.orderNo)));
        EXPECT_EQ(r->dtsReport.text(QStringLiteral("OrderType")), QString::fromUtf8(c.type));
        r->OpenDrillDown(r->ViewFormType());
        pumpEvents();
        const QString name = QString::fromLatin1(c.window);
        auto *bill = dynamic_cast<documentforms::TfrmRootOrderBill *>(host->findMdiForm(name));
        ASSERT_NE(bill, nullptr) << name.toStdString();
        EXPECT_EQ(bill->dtsMain.text(QStringLiteral("OrderNo")), QString::fromLatin1(c.orderNo));
        core::CloseForm(bill);
        pumpEvents();
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TAVRO_INSTANTIATE_ENGINES(AllOrderMsg);

// An account set from the demo rows: the overview lists the demo documents for a plain operator
// holding its view right, over the period of those documents.
class DemoAllOrderMsg : public reportstest::DemoSetFixture {
protected:
    QStringList viewedModules() const override { return {QStringLiteral("890001")}; }
};

TEST_P(DemoAllOrderMsg, ListsTheDemoDocuments)
{
    const QDate first = db().scalar(QStringLiteral("SELECT MIN(OrderDate) FROM V_JXCAllOrder")).toDateTime().date();
    const QDate last = db().scalar(QStringLiteral("SELECT MAX(OrderDate) FROM V_JXCAllOrder")).toDateTime().date();
    ASSERT_TRUE(first.isValid());
    ASSERT_TRUE(menu->click(QStringLiteral("NOrderAllMsg")));
    pumpEvents();
    auto *r = qobject_cast<TfrmRootReport *>(host->findMdiForm(QStringLiteral("frmQryAllOrderMsg")));
    ASSERT_NE(r, nullptr);
    r->dtBeginDate->setDate(first);
    r->dtEndDate->setDate(last);
    r->suiBtQuery->click();
    EXPECT_EQ(r->dtsReport.rowCount(), db().scalar(QStringLiteral("SELECT COUNT(*) FROM V_JXCAllOrder")).toInt());
    EXPECT_GT(r->dtsReport.rowCount(), 0);
}

// The production documents stand in the overview under the captions that open their windows,
// the material documents under their store, the plan worth its quantity at its cost price.
TEST_P(DemoAllOrderMsg, ListsTheProductionDocumentsUnderTheirWindowsCaptions)
{
    ASSERT_TRUE(menu->click(QStringLiteral("NOrderAllMsg")));
    pumpEvents();
    auto *r = qobject_cast<TfrmRootReport *>(host->findMdiForm(QStringLiteral("frmQryAllOrderMsg")));
    ASSERT_NE(r, nullptr);
    r->dtBeginDate->setDate(QDate(2026, 3, 1));
    r->dtEndDate->setDate(QDate(2026, 3, 31));
    r->suiBtQuery->click();
    const struct {
        const char *orderNo, *type, *className, *store;
        double amount;
    } cases[] = {
        {"1001JH0001", "主生产计划单", "TfrmSCMPlan", "", 1250},
        {"1001SC0001", "生产单", "TfrmSCManuOrder", "", 0},
        {"1001LL0001", "领料单", "TfrmSCTakeMaterial", "1001000001", 280},
        {"1001TL0001", "退料单", "TfrmReturnMaterial", "1001000001", 16},
        {"1001RK0001", "生产验收入库单", "TfrmSCInStoreOrder", "1001000001", 250},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(r->dtsReport.locate(QStringLiteral("OrderNo"), QString::fromLatin1(c.orderNo))) << c.orderNo;
        const QString type = r->dtsReport.text(QStringLiteral("OrderType"));
        EXPECT_EQ(type, QString::fromUtf8(c.type)) << c.orderNo;
        EXPECT_EQ(TfrmRootReport::DocumentClassOfType(type), QString::fromLatin1(c.className)) << c.orderNo;
        const Dataset v = db().query(QStringLiteral("SELECT COALESCE(StoreNo,''), Amount FROM V_JXCAllOrder WHERE OrderNo=?"),
                                     Params{QString::fromLatin1(c.orderNo)});
        ASSERT_EQ(v.rowCount(), 1) << c.orderNo;
        EXPECT_EQ(v.value(0, 0).toString(), QString::fromLatin1(c.store)) << c.orderNo;
        if (c.amount != 0)
            EXPECT_DOUBLE_EQ(v.value(0, 1).toDouble(), c.amount) << c.orderNo;
    }
    // The unapproved return waits on the dashboard among the documents to approve.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM V_JXCAllOrder WHERE OrderType='退料单' AND COALESCE(CheckFlag,0)=0")).toInt(), 1);
}

TAVRO_INSTANTIATE_ENGINES(DemoAllOrderMsg);

} // namespace
