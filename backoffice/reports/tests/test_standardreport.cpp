#include "demofixture.h"
#include "standardfixture.h"
#include "standard/standardreport.h"
#include "ownquery/ownquery.h"
#include "typing.h"

#include "tavro/core/modulestore.h"
#include "tavro/core/printing.h"
#include "tavro/database/accountdb.h"
#include "tavro/report/engine.h"
#include "tavro/test/pdftext.h"
#include "tavro/test/sanitizer.h"
#include "tavro/documentforms/rootorderbill.h"
#include "tavro/documents/document.h"
#include "tavro/masterdata/registerforms.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "tavro/retail/registerforms.h"
#include "tavro/test/xlsreadback.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/widgets/messages.h"
#include "tavro/warehouse/registerforms.h"

#include "tavro/widgets/dateinput.h"
#include <QAction>
#include <QDir>
#include <QTest>
#include <QFile>
#include <QFileInfo>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QLayout>
#include <QMenu>
#include <QLineEdit>
#include <QSet>
#include <QThread>
#include <QToolButton>
#include <atomic>
#include <map>
#include <optional>
#include <thread>

#include <iostream>

using namespace tavro;
using namespace tavro::reporttest;
using core::TfrmRootReport;
using reports::DocumentRule;
using reports::StandardReportSettings;

namespace {

// 查 询 pressed as a person does, by its key once it has the focus; false where it cannot be pressed.
bool pressQueryByKeys(TfrmRootReport *r)
{
    if (!r->suiBtQuery->isVisible() || !r->suiBtQuery->isEnabled())
        return false;
    r->suiBtQuery->setFocus();
    QTest::keyClick(r->suiBtQuery, Qt::Key_Space);
    return true;
}

// ---- the settings rows themselves

TEST(StandardReportRows, KeyFragmentQuotesTheRowValue)
{
    StandardReportSettings byOrder;
    byOrder.keyColumn = QStringLiteral("OrderNo");
    StandardReportSettings byClient;
    byClient.keyColumn = QStringLiteral("ClientName");
    byClient.keyExpression = QStringLiteral("COALESCE(ClientName,'')");
    struct Case {
        const StandardReportSettings *settings;
        QString value;
        QString fragment;
    } cases[] = {
        {&byOrder, QStringLiteral("JD0001"), QStringLiteral(" And OrderNo='JD0001'")},
        {&byOrder, QStringLiteral("a' Or '1'='1"), QStringLiteral(" And OrderNo='a'' Or ''1''=''1'")},
        {&byOrder, QString(), QStringLiteral(" And OrderNo=''")},
        {&byClient, QString(), QStringLiteral(" And COALESCE(ClientName,'')=''")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reports::DetailKeyFragment(*c.settings, c.value), c.fragment) << c.value.toStdString();
}

// A report's print totals what its window totals: the shipped list template of a report's module
// sums exactly the columns the window's footer sums, none where the window sums none (the
// ledgers, whose figures run on from an opening line).
TEST(StandardReportRows, ThePrintTotalsWhatTheWindowTotals)
{
    QHash<QString, db::ModuleSql> modules;
    for (const db::ModuleSql &m : db::shippedModules())
        modules.insert(m.dataNo.toLower(), m);
    QSet<QString> printed;
    for (const db::ShippedReport &r : db::shippedReports())
        if (r.detailDataNo.isEmpty() && !r.dataNo.isEmpty())
            printed.insert(r.dataNo.toLower());
    int compared = 0;
    QList<reports::StandardReportSettings> windows = reports::StandardReports();
    for (const reports::OwnQuerySettings &own : reports::OwnQueryReports())
        windows << own.report;
    for (const reports::StandardReportSettings &s : std::as_const(windows)) {
        if (!printed.contains(s.moduleSql.toLower()) || s.sumFields.isEmpty())
            continue;
        SCOPED_TRACE(s.caption.toStdString());
        QStringList shown, summed;
        for (const db::ModuleField &f : modules.value(s.moduleSql.toLower()).fields) {
            if (!f.visible)
                continue;
            if (f.sum)
                summed << f.fieldName.toLower();
            if (s.sumFields.mid(1).contains(f.fieldName, Qt::CaseInsensitive))
                shown << f.fieldName.toLower();
        }
        EXPECT_EQ(summed, shown) << s.moduleSql.toStdString();
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

TEST(StandardReportRows, DocumentRulesChooseTheWindow)
{
    StandardReportSettings fixed;
    fixed.documentClass = QStringLiteral("TfrmBuyOrder");
    StandardReportSettings prefix;
    prefix.documentRule = DocumentRule::NumberPrefix;
    prefix.documentChoices = {{QStringLiteral("JD"), QStringLiteral("TfrmBuyOrder")}, {QStringLiteral("JH"), QStringLiteral("TfrmCKJHOrder")}};
    StandardReportSettings contains;
    contains.documentRule = DocumentRule::NumberContains;
    contains.documentChoices = {{QStringLiteral("PD"), QStringLiteral("TfrmCKCheck")}, {QStringLiteral("QP"), QStringLiteral("TfrmCKAllCheck")}};
    StandardReportSettings containsOrElse = contains;
    containsOrElse.documentChoices = {{QStringLiteral("PD"), QStringLiteral("TfrmCKCheck")}};
    containsOrElse.documentClass = QStringLiteral("TfrmCKAllCheck");
    StandardReportSettings byType;
    byType.documentRule = DocumentRule::TypeColumn;
    struct Case {
        const StandardReportSettings *settings;
        const char *orderNo;
        const char *type;
        const char *expected;
    } cases[] = {
        {&fixed, "X1", "", "TfrmBuyOrder"},
        {&prefix, "JH0007", "", "TfrmCKJHOrder"},
        {&prefix, "ZZ0007", "", ""},
        {&contains, "1001QP0003", "", "TfrmCKAllCheck"},
        {&contains, "1001XX0003", "", ""},
        {&containsOrElse, "1001PD0003", "", "TfrmCKCheck"},
        {&containsOrElse, "1001pd0003", "", "TfrmCKAllCheck"},
        {&containsOrElse, "1001QC0003", "", "TfrmCKAllCheck"},
        {&containsOrElse, "", "", ""},
        {&byType, "X1", "采购退货出库单", "TfrmCKJHOrder"},
        {&byType, "X1", "不存在的单据", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reports::DocumentClassFor(*c.settings, QString::fromUtf8(c.orderNo), QString::fromUtf8(c.type)),
                  QString::fromUtf8(c.expected))
            << c.orderNo << " " << c.type;
}

class ReportWindows : public StandardReportFixture {
protected:
    QLineEdit *edit(TfrmRootReport &r, const char *name) { return r.findChild<QLineEdit *>(QString::fromLatin1(name)); }
    QString lastDayOfMonth() const { return monthStart.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd")); }
};

// Every row's module SQL is shipped and returns what the row names: footer columns, box columns,
// masked columns, the drill-down key and OrderNo; a detail accepts its total's condition.
TEST_P(ReportWindows, ShippedModuleSqlReturnsEveryColumnTheRowsName)
{
    for (const StandardReportSettings &s : reports::StandardReports()) {
        SCOPED_TRACE(s.className.toStdString());
        const QString text = db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{s.moduleSql}).toString();
        if (!s.queryParams.isEmpty()) {
            // An own query takes its parameters, the dates and the boxes' texts, instead of the condition.
            EXPECT_EQ(text.count(QStringLiteral("%s")), 0);
            NamedParams params;
            for (const reports::QueryParam &p : s.queryParams) {
                const bool date = p.source == reports::QueryParam::Source::BeginDate || p.source == reports::QueryParam::Source::EndDate;
                params.insert(p.name, date ? QVariant(QDateTime(QDate(2000, 1, 1), QTime())) : QVariant(QString()));
            }
            const Dataset own = db().query(text, params);
            for (const QString &f : s.sumFields)
                EXPECT_TRUE(own.hasField(f)) << f.toStdString();
            continue;
        }
        ASSERT_EQ(text.count(QStringLiteral("%s")), 1);
        const Dataset rows = db().query(QString(text).replace(QStringLiteral("%s"), QStringLiteral(" 1=1 ")));
        QSet<QString> fields;
        for (const QString &f : rows.fieldNames())
            fields.insert(f.toLower());
        QStringList named = s.sumFields + s.buyPriceFields + s.costPriceFields;
        // Reports whose rows open documents, or a detail by the order, name the order.
        if (!s.documentClass.isEmpty() || !s.documentTypeColumn.isEmpty() || s.keyColumn == QStringLiteral("OrderNo"))
            named << QStringLiteral("OrderNo");
        named << s.keyColumn;
        // The period and the boxes are compared by the report's own condition; a report of orders
        // or lines also shows them, one summing lines by client or goods compares them on the lines.
        QStringList own = {s.periodColumn, s.datePairColumn};
        for (const reports::ReportBox &b : s.boxes)
            own << b.column;
        own.removeAll(QString());
        QStringList terms;
        for (const QString &c : own)
            terms << c + QStringLiteral(" IS NULL");
        terms << QStringLiteral("1=1");
        EXPECT_NO_THROW(db().query(QString(text).replace(QStringLiteral("%s"), terms.join(QStringLiteral(" OR ")))));
        if (fields.contains(QStringLiteral("orderno")) || (s.detailClass.isEmpty() && !text.contains(QStringLiteral("GROUP BY"))))
            named += own;
        if (const StandardReportSettings *detail = reports::FindStandardReport(s.detailClass)) {
            const QString detailText =
                db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{detail->moduleSql}).toString();
            QStringList compared = {s.keyExpression.isEmpty() ? s.keyColumn : s.keyExpression, s.periodColumn};
            for (const reports::ReportBox &b : s.boxes)
                compared << b.column;
            compared.removeAll(QString());
            const QString condition = compared.join(QStringLiteral(" IS NULL OR ")) + QStringLiteral(" IS NULL OR 1=1");
            EXPECT_NO_THROW(db().query(QString(detailText).replace(QStringLiteral("%s"), condition)));
        }
        for (const QString &f : named)
            if (!f.isEmpty())
                EXPECT_TRUE(fields.contains(f.toLower())) << f.toStdString();
    }
}

// Each report opens from its menu command for a plain operator, on the server's current month:
// the date pair shows its first and last day and only this month's orders are listed.
TEST_P(ReportWindows, OpenFromTheMenuOnTheServerMonth)
{
    coretest::grantPriceViews(db(), core::Login().CurrentUserNo);  // the figures are read whole
    struct Case {
        const char *command, *form, *caption;
        QStringList orders;
        const char *sumField;
        double sum;
    } cases[] = {
        {"N90", "frmQryJHOrderTotal", "进货订单汇总表", {"JD0001", "JD0002"}, "Quantity", 32},
        {"N91", "frmQryJHOrderDetail", "进货订单明细表", {"JD0001", "JD0001", "JD0002"}, "Amount", 800},
        {"N244", "frmQryJHOrderFinish", "采购订单完成情况表", {"JD0001", "JD0001"}, "NotInQty", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        TfrmRootReport *r = openReport(c.command, c.form);
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->OpNoViewRight);
        EXPECT_EQ(r->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(r->dtBeginDate->date(), monthStart);
        EXPECT_EQ(r->dtEndDate->date().toString(QStringLiteral("yyyy-MM-dd")), lastDayOfMonth());
        EXPECT_EQ(r->lblExplain->text(), QStringLiteral("【 时间段:本月 】"));
        EXPECT_EQ(column(*r, "OrderNo"), c.orders);
        EXPECT_DOUBLE_EQ(r->dbgReport->footerValue(QString::fromLatin1(c.sumField)).toDouble(), c.sum);
        EXPECT_EQ(r->dbgReport->footerValue(r->SumFieldsList().first()).toString(), QStringLiteral("合计"));
        core::CloseForm(r);
        pumpEvents();
    }
}

// A report text an operator changed into one the guard refuses opens no rows and says so once,
// in the program's words, whether the window opens or its query is run again.
TEST_P(ReportWindows, ARefusedChangedTextShowsOneBox)
{
    db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo='SQLQryJHOrderDetail'"),
              Params{QStringLiteral("SELECT a.OrderNo FROM JHOrder a WHERE %s UNION ALL SELECT Password FROM JBUser")});
    const QString refused = engine() == test::Engine::PostgreSQL ? QStringLiteral("查询无权使用jbuser！")
                                                                  : QStringLiteral("查询不能读取密码列JBUser.Password！");
    messages.clear();
    TfrmRootReport *r = openReport("N91", "frmQryJHOrderDetail");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->dtsReport.rowCount(), 0);
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.texts().first().contains(refused)) << messages.texts().first().toStdString();
    messages.clear();
    ASSERT_TRUE(pressQueryByKeys(r));
    pumpEvents();
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.texts().first().contains(refused)) << messages.texts().first().toStdString();
    core::CloseForm(r);
    pumpEvents();
}

// Each report prints its rows through the template it ships, for an operator with the print
// right but not the design right.
TEST_P(ReportWindows, PrintThroughTheirShippedTemplates)
{
    db::loadDefaultReports(db());
    const std::pair<const char *, const char *> cases[][2] = {
        {{"N90", "frmQryJHOrderTotal"}, {"采购订单汇总表", "JD0002"}},
        {{"N91", "frmQryJHOrderDetail"}, {"采购订单明细表", "JD0002"}},
        {{"N244", "frmQryJHOrderFinish"}, {"进货订单完成情况表", "JD0001"}},
    };
    const QString file = tavro::test::scratchFolder() + QStringLiteral("/purchaseprint_%1.pdf").arg(int(GetParam()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c[0].second);
        TfrmRootReport *r = openReport(c[0].first, c[0].second);
        ASSERT_NE(r, nullptr);
        QAction *item = nullptr;
        for (QAction *a : r->suiPrintMenu->actions())
            if (a->text() == QString::fromUtf8(c[1].first))
                item = a;
        ASSERT_NE(item, nullptr);
        QFile::remove(file);
        auto previous = core::setDirectPrinter([&](const report::RenderedReport &rendered) { rendered.writePdf(file); });
        item->trigger();
        core::setDirectPrinter(previous);
        ASSERT_TRUE(QFile::exists(file));
        const QString text = tavro::test::pdfText(file);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c[1].first))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c[1].second))) << text.toStdString();
        core::CloseForm(r);
        pumpEvents();
    }
}

// The order total sums each listed order's own lines, quantity and received quantity: an order
// without lines shows 0, a line without a quantity adds nothing to it, an order outside the period
// is not listed; a condition on a joined name (the supplier box) selects whole orders.
TEST_P(ReportWindows, OrderTotalSumsEachOrdersOwnLines)
{
    exec("INSERT INTO JHOrder (OrderNo, OrderDate, SupplierNo, StoreNo, CheckFlag) VALUES (?,?,?,?,?)",
         {{"JD0004", dateTime(monthStart), "S1", "K1", 0}});
    exec("INSERT INTO JHOrderDetail (OrderNo, SerialNo, GoodsNo, StoreNo, Quantity, InStoreQty) VALUES (?,?,?,?,?,?)",
         {{"JD0002", 2, "G2", "K1", QVariant(), 3.0}});
    TfrmRootReport *r = openReport("N90", "frmQryJHOrderTotal");
    ASSERT_NE(r, nullptr);
    struct Row {
        const char *orderNo;
        double quantity, inStore;
    };
    const auto sums = [&] {
        std::map<std::string, std::pair<double, double>> out;
        for (int i = 0; i < r->dtsReport.rowCount(); ++i)
            out[r->dtsReport.value(i, QStringLiteral("OrderNo")).toString().toStdString()] = {
                r->dtsReport.value(i, QStringLiteral("Quantity")).toDouble(), r->dtsReport.value(i, QStringLiteral("InStoreQty")).toDouble()};
        return out;
    };
    const auto expectRows = [&](std::initializer_list<Row> rows) {
        std::map<std::string, std::pair<double, double>> expected;
        for (const Row &row : rows)
            expected[row.orderNo] = {row.quantity, row.inStore};
        EXPECT_EQ(sums(), expected);
    };
    expectRows({{"JD0001", 30, 24}, {"JD0002", 2, 3}, {"JD0004", 0, 0}});
    EXPECT_DOUBLE_EQ(r->dbgReport->footerValue(QStringLiteral("Quantity")).toDouble(), 32);
    EXPECT_DOUBLE_EQ(r->dbgReport->footerValue(QStringLiteral("InStoreQty")).toDouble(), 27);
    coretest::keysInto(edit(*r, "suiEdtSupplier"), QStringLiteral("东方布业"));
    ASSERT_TRUE(pressQueryByKeys(r));
    expectRows({{"JD0001", 30, 24}, {"JD0004", 0, 0}});
}

// Panel values reach the SQL as quoted literals: a supplier name with a quote selects its order.
TEST_P(ReportWindows, PanelValuesAreQuoted)
{
    TfrmRootReport *r = openReport("N90", "frmQryJHOrderTotal");
    ASSERT_NE(r, nullptr);
    edit(*r, "suiEdtSupplier")->setText(QStringLiteral("O'Neil制衣"));
    r->suiBtQuery->click();
    EXPECT_EQ(column(*r, "OrderNo"), QStringList{QStringLiteral("JD0002")});
    EXPECT_TRUE(r->lblExplain->text().contains(QStringLiteral("O'Neil制衣")));
}

// A total row opens the detail of that order under the total's conditions, with the total's
// boxes carried over; a second drill-down replaces the detail, which closes with its total.
TEST_P(ReportWindows, DrillDownFromTheTotalLeavesOneFreshDetail)
{
    TfrmRootReport *total = openReport("N90", "frmQryJHOrderTotal");
    ASSERT_NE(total, nullptr);
    edit(*total, "suiEdtStore")->setText(QStringLiteral("总仓"));
    total->suiBtQuery->click();
    ASSERT_TRUE(moveTo(*total, "OrderNo", QStringLiteral("JD0001")));
    ASSERT_FALSE(total->tbB->isHidden());
    total->tbB->click();
    pumpEvents();
    QPointer<TfrmRootReport> first = report("frmQryJHOrderDetail");
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(column(*first, "OrderNo"), (QStringList{QStringLiteral("JD0001"), QStringLiteral("JD0001")}));
    EXPECT_EQ(edit(*first, "suiEdtStore")->text(), QStringLiteral("总仓"));
    EXPECT_EQ(first->dtBeginDate->date(), total->dtBeginDate->date());
    EXPECT_EQ(first->lblExplain->text(), total->lblExplain->text() + QStringLiteral("并且【单据编号 等于 JD0001】 "));

    ASSERT_TRUE(moveTo(*total, "OrderNo", QStringLiteral("JD0002")));
    total->OpenDrillDown(total->ViewFormType());
    pumpEvents();
    EXPECT_TRUE(first.isNull());
    QPointer<TfrmRootReport> second = report("frmQryJHOrderDetail");
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(column(*second, "OrderNo"), QStringList{QStringLiteral("JD0002")});
    int details = 0;
    for (QMdiSubWindow *w : area->subWindowList())
        details += w->widget() && w->widget()->objectName() == QStringLiteral("frmQryJHOrderDetail");
    EXPECT_EQ(details, 1);

    // The pending condition served one query: the next one uses the detail's own boxes.
    second->suiBtQuery->click();
    EXPECT_EQ(column(*second, "OrderNo").size(), 3);

    core::CloseForm(total);
    pumpEvents();
    EXPECT_TRUE(second.isNull());
}

// A detail or completion row opens its purchase order; no row opens nothing.
TEST_P(ReportWindows, DetailRowsOpenTheirOrder)
{
    for (const auto &[command, form, orderNo] : {std::tuple{"N91", "frmQryJHOrderDetail", "JD0002"},
                                                 std::tuple{"N244", "frmQryJHOrderFinish", "JD0001"}}) {
        SCOPED_TRACE(form);
        TfrmRootReport *r = openReport(command, form);
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(moveTo(*r, "OrderNo", QString::fromLatin1(orderNo)));
        ASSERT_FALSE(r->tbC->isHidden());
        r->tbC->click();
        pumpEvents();
        auto *order = qobject_cast<documentforms::TfrmRootOrderBill *>(host->findMdiForm(QStringLiteral("frmBuyOrder")));
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->dtsMain.value(QStringLiteral("OrderNo")).toString(), QString::fromLatin1(orderNo));
        core::CloseForm(order);
        pumpEvents();

        edit(*r, "suiEdtSupplier")->setText(QStringLiteral("没有这个供应商"));
        r->suiBtQuery->click();
        ASSERT_EQ(r->dtsReport.rowCount(), 0);
        r->tbC->click();
        pumpEvents();
        EXPECT_EQ(host->findMdiForm(QStringLiteral("frmBuyOrder")), nullptr);
        core::CloseForm(r);
        pumpEvents();
    }
}

// A row of the sales orders' colour x size completion opens its sales order; the stock cells open
// empty, then show each cell at the stock row's cost, masked without the cost right, with the
// value summed in the footer; a cell zero at the quantity precision is no row.
TEST_P(ReportWindows, ColourSizeCompletionOpensItsOrderAndStockCellsOpenEmptyAtCost)
{
    db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) SELECT '01', ModuleId, '01' FROM XTModule WHERE ModuleNo IN "
                             "('frmQryXSOrderFinishCS', 'frmQryCKCurrStoreDetailZPCS', ?)"),
              Params{documents::salesOrderKind().moduleNo});
    exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES ('C1', 'KH01', '城南店', 0)");
    exec("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('C1', '01', '红色')");
    exec("INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES ('Z1', '01', 'M')");
    exec("INSERT INTO XSOrder (OrderNo, OrderDate, ClientNo, StoreNo, Amount, CheckFlag) VALUES ('XD0001', ?, 'C1', 'K1', 300, 1)",
         {{dateTime(serverToday)}});
    exec("INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo, StoreNo, Quantity, Price, Amount, OutStoreQty) "
         "VALUES ('XD0001', 1, 'G1', 'K1', 3, 100, 300, 1)");
    exec("INSERT INTO XSOrderDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity, OutStoreQty) VALUES ('XD0001', 1, 'C1', 'Z1', 3, 1)");
    exec("INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity, CostPrice, Amount) VALUES ('G1', 'K1', 3, 20, 60)");
    exec("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) VALUES ('G1', 'K1', 'C1', 'Z1', 3)");
    // a cell an earlier build left a hair below zero holds nothing: no row of 0
    exec("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) VALUES ('G1', 'K1', 'C1', 'Z2', -2.7755575615628914e-17)");

    TfrmRootReport *r = openReport("N81", "frmQryXSOrderFinishCS");
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(moveTo(*r, "OrderNo", QStringLiteral("XD0001")));
    ASSERT_FALSE(r->tbC->isHidden());
    r->tbC->click();
    pumpEvents();
    auto *order = qobject_cast<documentforms::TfrmRootOrderBill *>(host->findMdiForm(documents::salesOrderKind().formClass.mid(1)));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->dtsMain.value(QStringLiteral("OrderNo")).toString(), QStringLiteral("XD0001"));

    TfrmRootReport *cells = openReport("objectN34TMenuItem1", "frmQryCKCurrStoreDetailZPCS");
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->dtsReport.rowCount(), 0) << "opens without rows";
    cells->suiBtQuery->click();
    pumpEvents();
    ASSERT_EQ(cells->dtsReport.rowCount(), 1);
    // Cost, withheld from an operator without 查看成本价: the cells, their total and their column.
    EXPECT_TRUE(isWithheld(cells->dtsReport.value(0, QStringLiteral("CostPrice"))));
    EXPECT_TRUE(isWithheld(cells->dtsReport.value(0, QStringLiteral("Amount"))));
    EXPECT_TRUE(isWithheld(cells->dbgReport->footerValue(QStringLiteral("Amount"))));
    for (const char *f : {"CostPrice", "Amount"})
        EXPECT_EQ(cells->dbgReport->columns().at(cells->dbgReport->columnIndex(QLatin1String(f))).displayFormat, QStringLiteral("******")) << f;
}

// Purchase prices of the detail are masked for an operator without BPriceView, on screen and in
// the export; the total's amounts are not; an operator with the right sees them.
TEST_P(ReportWindows, PurchasePricesOfTheDetailFollowTheViewRight)
{
    const QStringList masked = {QStringLiteral("OrigPrice"), QStringLiteral("Price"), QStringLiteral("BuyAmount"),
                                QStringLiteral("Amount"), QStringLiteral("TaxAmount")};
    auto formatOf = [](TfrmRootReport &r, const QString &field) {
        for (const GridColumn &c : r.dbgReport->columns())
            if (c.fieldName.compare(field, Qt::CaseInsensitive) == 0)
                return c.displayFormat;
        return QStringLiteral("<no column>");
    };
    TfrmRootReport *detail = openReport("N91", "frmQryJHOrderDetail");
    ASSERT_NE(detail, nullptr);
    for (const QString &f : masked)
        EXPECT_EQ(formatOf(*detail, f), QStringLiteral("******")) << f.toStdString();

    const QString file = tavro::test::scratchFolder() + QStringLiteral("/jhdetail_%1").arg(int(GetParam()));
    // "导出" offers the report's title as the file name.
    QString offered;
    {
        ScopedSaveFileDialog dialog(SaveFileDialogAt([&](QWidget *, const QString &, const QString &, const QString &start) {
            offered = QFileInfo(start).fileName();
            return file;
        }));
        detail->suitbExcel->click();
    }
    EXPECT_EQ(offered, detail->windowTitle() + QStringLiteral(".xls"));
    EXPECT_FALSE(detail->windowTitle().isEmpty());
    const tavro::test::XlsCells cells = tavro::test::readXlsBack(file + QStringLiteral(".xls"));
    ASSERT_GT(cells.size(), 1);
    for (const QList<QVariant> &row : cells)
        for (const QVariant &v : row)
            for (const char *price : {"45", "500"})
                EXPECT_NE(v.toString(), QString::fromLatin1(price)) << "a purchase price left the grid";

    TfrmRootReport *total = openReport("N90", "frmQryJHOrderTotal");
    ASSERT_NE(total, nullptr);
    EXPECT_NE(formatOf(*total, QStringLiteral("BuyAmount")), QStringLiteral("******"));
    core::CloseForm(detail);
    core::CloseForm(total);
    pumpEvents();

    loginAs("02", "op2", "李四");
    detail = openReport("N91", "frmQryJHOrderDetail");
    ASSERT_NE(detail, nullptr);
    // Seen, each shows in its kind's decimals: prices to 3, amounts to 2.
    for (const QString &f : masked)
        EXPECT_EQ(formatOf(*detail, f), f.endsWith(QLatin1String("Price")) ? QStringLiteral("0.###") : QStringLiteral("0.##")) << f.toStdString();
}

// A row with chart and colour x size columns: "图形统计" is offered, and "颜色尺码" shows the
// current line's cells, its values reaching the query as literals.
TEST_P(ReportWindows, ChartAndColourSizeColumnsOfARow)
{
    exec("INSERT INTO JHOrderDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES (?,?,?,?,?)",
         {{"JD0001", 1, "C1", "Z1", 6.0}, {"JD0001", 1, "C1", "Z2", 4.0}, {"JD0001", 2, "C1", "Z1", 20.0}});
    StandardReportSettings s = *reports::FindStandardReport(QStringLiteral("TfrmQryJHOrderDetail"));
    s.chartX = QStringLiteral("GoodsCode");
    s.chartY = QStringLiteral("Amount");
    s.csShowSql = QStringLiteral("SELECT d.GoodsNo, g.GoodsName, c.ColorNo, c.SizeNo, c.Quantity FROM JHOrderDetailCS c "
                                 "JOIN JHOrderDetail d ON d.OrderNo = c.OrderNo AND d.SerialNo = c.SerialNo "
                                 "JOIN JBGoods g ON g.GoodsNo = d.GoodsNo WHERE c.OrderNo = :OrderNo AND c.SerialNo = :SerialNo");
    s.csShowField = QStringLiteral("Quantity");
    core::FormCreateArgs args;
    args.objectName = QStringLiteral("frmQryJHOrderDetail");
    auto *r = new reports::TfrmStandardReport(args, s);
    host->addMdiForm(r);
    pumpEvents();
    EXPECT_FALSE(r->tbWord->isHidden());
    ASSERT_FALSE(r->ToolButton2->isHidden());

    QString goods, field;
    double cells = 0;
    auto previous = core::setColourSizeViewer([&](QWidget *, const core::ColourSizeView &view) {
        goods = view.goodsNo;
        field = view.fieldName;
        for (int i = 0; i < view.rows->rowCount(); ++i)
            cells += view.rows->value(i, QStringLiteral("Quantity")).toDouble();
    });
    ASSERT_TRUE(moveTo(*r, "GoodsCode", QStringLiteral("SP001")));
    r->ToolButton2->click();
    core::setColourSizeViewer(previous);
    EXPECT_EQ(goods, QStringLiteral("G1"));
    EXPECT_EQ(field, QStringLiteral("Quantity"));
    EXPECT_DOUBLE_EQ(cells, 10.0);
}

TAVRO_INSTANTIATE_ENGINES(ReportWindows);

} // namespace

namespace {

// An account set from the demo rows: every window of the purchase reports, the goods photos and
// the stock warning levels shows rows for a plain operator holding their view rights.
class DemoReports : public reportstest::DemoSetFixture {
protected:
    QStringList viewedModules() const override { return {QStringLiteral("810001"), QStringLiteral("810002"), QStringLiteral("810003"), QStringLiteral("200101"), QStringLiteral("200102")}; }
};

TEST_P(DemoReports, EveryWindowShowsRows)
{
    const QDate first = db().scalar(QStringLiteral("SELECT MIN(OrderDate) FROM JHOrder")).toDateTime().date();
    const QDate last = db().scalar(QStringLiteral("SELECT MAX(OrderDate) FROM JHOrder")).toDateTime().date();
    ASSERT_TRUE(first.isValid());
    for (const auto &[command, form] : {std::pair{"N90", "frmQryJHOrderTotal"}, std::pair{"N91", "frmQryJHOrderDetail"},
                                        std::pair{"N244", "frmQryJHOrderFinish"}, std::pair{"N30", "frmGoodsPhoto"},
                                        std::pair{"N71", "frmSetWarn"}}) {
        SCOPED_TRACE(form);
        ASSERT_TRUE(menu->click(QString::fromLatin1(command)));
        pumpEvents();
        auto *r = qobject_cast<TfrmRootReport *>(host->findMdiForm(QString::fromLatin1(form)));
        ASSERT_NE(r, nullptr);
        if (r->dtBeginDate) {
            r->dtBeginDate->setDate(first);
            r->dtEndDate->setDate(last);
        }
        r->suiBtQuery->click();
        EXPECT_GT(r->dtsReport.rowCount(), 0);
    }
}

TAVRO_INSTANTIATE_ENGINES(DemoReports);

} // namespace

namespace {

// Every standard report row on the demo account set: a plain operator granted the report's module
// opens it from its menu command, runs it over a period covering every document without a message,
// and a total's first row opens its detail with that row's lines.
// Another workstation's session cancels each read of this database with "pg_sleep(30)" once it is running,
// until it goes.
class CancelElsewhere {
public:
    explicit CancelElsewhere(const ConnectParams &params)
        : m_thread([this, params] {
              Connection other;
              other.open(params);
              for (int i = 0; i < 6000 && !m_done; ++i) {
                  other.scalar(QStringLiteral("SELECT count(pg_cancel_backend(pid)) FROM pg_stat_activity WHERE datname=current_database() AND application_name "
                                              "LIKE 'tavro-reader:%' AND state='active' AND query LIKE '%pg_sleep(30)%'"));
                  QThread::msleep(10);
              }
          })
    {
    }
    ~CancelElsewhere()
    {
        m_done = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// A text the guard refuses or stops, the box it shows on each engine (null: not on that engine),
// and what provokes it.
struct GuardCase {
    QString text;
    const char *sqlite, *postgres;
    int timeoutMs = 30000;
    qint64 limitBytes = 0;   // the rows' size limit, 0: as it is
    bool cancelElsewhere = false;

    // The box on this engine; null where the case does not apply (or its huge values are too slow here).
    const char *box(bool server) const
    {
        if (test::kHugeValuesTooSlow && text.contains(QLatin1String("s || s")))
            return nullptr;
        return server ? postgres : sqlite;
    }

    // Whether the boxes shown are this case's one box: a value over the length limit names the
    // read's limit, which depends on how much the text does.
    static constexpr char kValueOver[] = "查询结果的值超过了";
    bool oneBox(const QStringList &boxes, bool server) const
    {
        const QString want = QString::fromUtf8(box(server));
        if (box(server) == kValueOver)
            return boxes.size() == 1 && boxes.first().startsWith(want) && boxes.first().contains(QStringLiteral("字节的限制！"));
        return boxes == QStringList{want};
    }
};

// A case's limits and canceller hold on the connection for as long as this lives.
class Provoked {
public:
    Provoked(Connection &db, const GuardCase &c) : m_db(db), m_timeoutWas(db.guardTimeoutMs()), m_limitWas(SqlDriver::guardLimitBytes())
    {
        db.setGuardTimeoutMs(c.timeoutMs);
        if (c.limitBytes)
            SqlDriver::setGuardLimitBytes(c.limitBytes);
        if (c.cancelElsewhere)
            m_canceller.emplace(db.params());
    }
    ~Provoked()
    {
        m_canceller.reset();
        m_db.setGuardTimeoutMs(m_timeoutWas);
        SqlDriver::setGuardLimitBytes(m_limitWas);
    }

private:
    Connection &m_db;
    int m_timeoutWas = 0;
    qint64 m_limitWas = 0;
    std::optional<CancelElsewhere> m_canceller;
};

class EveryReportRow : public reportstest::DemoSetFixture {
protected:
    QStringList viewedModules() const override { return {}; }

    void SetUp() override
    {
        DemoSetFixture::SetUp();
        if (IsSkipped())
            return;
        trade::registerForms(core::formRegistry());
        warehouse::registerForms(core::formRegistry());
        // The till reports' details open the till's sales, whichever suites ran before.
        retail::registerForms(core::formRegistry());
        // A new account set receives the default print templates with its module SQL.
        db::loadDefaultReports(db());
        TfrmRootReport::setDrillDownHost(host.get());
    }

    void TearDown() override
    {
        TfrmRootReport::setDrillDownHost(nullptr);
        DemoSetFixture::TearDown();
    }

    // The module of a form: its id in XTModule by the form's component name.
    void grantForm(const QString &className, std::initializer_list<const char *> types)
    {
        const QString id = db().scalar(QStringLiteral("SELECT ModuleId FROM XTModule WHERE ModuleNo=?"), Params{className.mid(1)}).toString();
        ASSERT_FALSE(id.isEmpty()) << className.toStdString() << " has no module row";
        for (const char *t : types)
            grant(id.toLatin1().constData(), t);
    }

    // The stock detail granted to the operator; answers its shipped text.
    QString stockDetailText()
    {
        grantForm(QStringLiteral("TfrmQryCKCurrStoreDetail"), {"01", "05", "06"});
        const QString shipped = db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLQryCKCurrStore'")).toString();
        EXPECT_TRUE(shipped.startsWith(QStringLiteral("SELECT "), Qt::CaseInsensitive)) << shipped.toStdString();
        return shipped;
    }

    static QString commandOf(const QString &className)
    {
        for (const core::MenuEntry &e : core::menuEntries())
            if (e.isCommand() && core::handlerEntry(e).formClassText() == className)
                return e.keyText();
        return {};
    }

    // The report prints its rows through the default template it ships, and exports them to .xls;
    // with no rows both say so.
    void printsAndExports(const StandardReportSettings &s, TfrmRootReport &r, RecordingPresenter &messages)
    {
        const QString templateName =
            db().scalar(QStringLiteral("SELECT ReportName FROM XTReport WHERE ModuleNo=? AND IsDefault=1"), Params{s.className.mid(1)}).toString();
        ASSERT_FALSE(templateName.isEmpty()) << "no default print template";
        QAction *item = nullptr;
        for (QAction *a : r.suiPrintMenu->actions())
            if (a->text() == templateName)
                item = a;
        ASSERT_NE(item, nullptr);
        const QString file = tavro::test::scratchFolder() + QStringLiteral("/walk_%1_%2").arg(s.className).arg(int(GetParam()));
        if (r.dtsReport.rowCount() == 0) {
            item->trigger();
            ScopedSaveFileDialog dialog([&](QWidget *, const QString &, const QString &) { return file; });
            r.suitbExcel->click();
            EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("没有可打印的数据！"), QStringLiteral("没有可导出的数据")}));
            messages.clear();
            return;
        }
        const QStringList printed = coretest::printedPageTexts([item] { item->trigger(); });
        EXPECT_TRUE(printed.contains(templateName)) << printed.join(QLatin1Char('|')).toStdString();
        bool showsOrderNo = false;
        for (const GridColumn &c : r.dbgReport->columns())
            showsOrderNo = showsOrderNo || (c.visible && c.fieldName.compare(QStringLiteral("OrderNo"), Qt::CaseInsensitive) == 0);
        if (showsOrderNo) {
            const QString first = r.dtsReport.value(0, QStringLiteral("OrderNo")).toString();
            EXPECT_TRUE(printed.join(QLatin1Char('|')).contains(first)) << first.toStdString();
        }

        QFile::remove(file + QStringLiteral(".xls"));
        messages.clear();
        {
            ScopedSaveFileDialog dialog([&](QWidget *, const QString &, const QString &) { return file; });
            r.suitbExcel->click();
        }
        const tavro::test::XlsCells cells = tavro::test::readXlsBack(file + QStringLiteral(".xls"));
        EXPECT_GT(cells.size(), r.dtsReport.rowCount());
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据已导出到文件：\n") + QDir::toNativeSeparators(file + QStringLiteral(".xls"))});
        messages.clear();
    }

    TfrmRootReport *run(const StandardReportSettings &s)
    {
        const QString command = commandOf(s.className);
        EXPECT_FALSE(command.isEmpty()) << "no menu command";
        EXPECT_TRUE(menu->click(command));
        pumpEvents();
        auto *r = qobject_cast<TfrmRootReport *>(host->findMdiForm(s.className.mid(1)));
        if (!r)
            return nullptr;
        EXPECT_FALSE(r->OpNoViewRight);
        EXPECT_EQ(r->windowTitle(), s.caption);
        if (r->dtBeginDate) {
            r->dtBeginDate->setDate(QDate(2000, 1, 1));
            r->dtEndDate->setDate(QDate(2099, 12, 31));
        }
        r->suiBtQuery->click();
        return r;
    }
};

TEST_P(EveryReportRow, OpensRunsAndDrillsDown)
{
    QSet<QString> documents;
    for (const StandardReportSettings &s : reports::StandardReports()) {
        grantForm(s.className, {"01", "05", "06"});
        QStringList targets = {s.documentClass};
        for (const reports::DocumentChoice &c : s.documentChoices)
            targets << c.className;
        for (const QString &t : targets)
            if (core::formRegistry().isRegistered(t))
                documents.insert(t);
    }
    for (const QString &d : documents)
        grantForm(d, {"01"});
    RecordingPresenter messages;
    ScopedMessagePresenter scope(&messages);
    QStringList empty;
    for (const StandardReportSettings &s : reports::StandardReports()) {
        SCOPED_TRACE(s.className.toStdString());
        TfrmRootReport *r = run(s);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(messages.texts(), QStringList{});
        messages.clear();
        // The operator holds neither BPriceView nor CostPriceView: the row's price columns are masked.
        for (const QString &f : s.buyPriceFields + s.costPriceFields) {
            bool found = false;
            for (const GridColumn &c : r->dbgReport->columns())
                if (c.fieldName.compare(f, Qt::CaseInsensitive) == 0) {
                    found = true;
                    EXPECT_EQ(c.displayFormat, QStringLiteral("******")) << f.toStdString();
                }
            EXPECT_TRUE(found) << f.toStdString() << " has no grid column";
        }
        // Over the whole period the window lists every row of its module SQL, and the demo set
        // holds documents of every family, so it shows rows.
        if (!s.periodColumn.isEmpty()) {
            const QString text = db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{s.moduleSql}).toString();
            // A row's fixed condition stays in front of every query.
            const QString all = s.fixCondition.isEmpty() ? QStringLiteral(" 1=1 ") : s.fixCondition + QStringLiteral(" And 1=1 ");
            EXPECT_EQ(r->dtsReport.rowCount(), db().query(QString(text).replace(QStringLiteral("%s"), all)).rowCount());
            if (r->dtsReport.rowCount() == 0)
                empty << s.className;
            EXPECT_GT(r->dtsReport.rowCount(), 0);
        }
        if (s.viewType == 1 && r->dtsReport.rowCount() > 0) {
            r->dtsReport.moveTo(0);
            r->OpenDrillDown(r->ViewFormType());
            pumpEvents();
            auto *detail = qobject_cast<TfrmRootReport *>(host->findMdiForm(s.detailClass.mid(1)));
            ASSERT_NE(detail, nullptr);
            EXPECT_GT(detail->dtsReport.rowCount(), 0);
            EXPECT_EQ(messages.texts(), QStringList{});
            const QString key = r->dtsReport.value(0, s.keyColumn).toString();
            for (int i = 0; i < detail->dtsReport.rowCount(); ++i)
                EXPECT_EQ(detail->dtsReport.value(i, s.keyColumn).toString(), key);
            core::CloseForm(detail);
        }
        printsAndExports(s, *r, messages);
        const QString target =
            s.viewType == 2 && r->dtsReport.rowCount() > 0
                ? reports::DocumentClassFor(s, r->dtsReport.value(0, QStringLiteral("OrderNo")).toString(),
                                            s.documentTypeColumn.isEmpty() ? QString() : r->dtsReport.value(0, s.documentTypeColumn).toString())
                : QString();
        if (s.viewType == 2 && core::formRegistry().isRegistered(target)) {
            r->dtsReport.moveTo(0);
            r->OpenDrillDown(r->ViewFormType());
            pumpEvents();
            // The till's sales window is a document window without the bill's steps.
            auto *order = qobject_cast<documentforms::TfrmRootOrder *>(host->findMdiForm(target.mid(1)));
            ASSERT_NE(order, nullptr) << target.toStdString();
            EXPECT_EQ(order->dtsMain.value(QStringLiteral("OrderNo")).toString(), r->dtsReport.value(0, QStringLiteral("OrderNo")).toString());
            EXPECT_EQ(messages.texts(), QStringList{});
            core::CloseForm(order);
        }
        core::CloseForm(r);
        pumpEvents();
    }
    // The walk's record of the windows the demo set leaves without rows.
    RecordProperty("EmptyReports", empty.join(QLatin1Char(' ')).toStdString());
    std::cout << "Reports without demo rows (" << empty.size() << "): " << empty.join(QLatin1Char(' ')).toStdString() << std::endl;
}

TAVRO_INSTANTIATE_ENGINES(EveryReportRow);

} // namespace

namespace {

// The sales orders of this month by client: a client without a name is one row, and its detail
// lists the orders whose client has no name or an empty one.
class SalesOrderPairs : public StandardReportFixture {
protected:
    void SetUp() override
    {
        StandardReportFixture::SetUp();
        if (IsSkipped())
            return;
        for (const char *module : {"820001", "820002", "820007", "820008"})
            db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', ?, '01')"),
                      Params{QString::fromLatin1(module)});
        exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES (?,?,?,0)",
             {{"C1", "KH01", "O'Brien百货"}, {"C2", "KH02", ""}, {"C3", "KH03", QVariant()}});
        exec("INSERT INTO XSOrder (OrderNo, OrderDate, ClientNo, StoreNo, SaleAmount, TaxAmount, Amount, CheckFlag) VALUES (?,?,?,?,?,?,?,1)",
             {{"XD0001", dateTime(monthStart), "C1", "K1", 300.0, 0.0, 300.0},
              {"XD0002", dateTime(serverToday), "C2", "K1", 80.0, 0.0, 80.0},
              {"XD0003", dateTime(serverToday), "C3", "K1", 20.0, 0.0, 20.0},
              {"XD0004", dateTime(monthStart.addDays(-1)), "C1", "K1", 999.0, 0.0, 999.0}});
        exec("INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo, StoreNo, Quantity, Price, SaleAmount, TaxAmount, Amount, OutStoreQty) "
             "VALUES (?,?,?,?,?,?,?,?,?,?)",
             {{"XD0001", 1, "G1", "K1", 4.0, 50.0, 200.0, 0.0, 200.0, 4.0},
              {"XD0001", 2, "G2", "K1", 10.0, 10.0, 100.0, 0.0, 100.0, 0.0},
              {"XD0002", 1, "G2", "K1", 8.0, 10.0, 80.0, 0.0, 80.0, 2.0},
              {"XD0003", 1, "G2", "K1", 2.0, 10.0, 20.0, 0.0, 20.0, 0.0},
              {"XD0004", 1, "G1", "K1", 20.0, 49.95, 999.0, 0.0, 999.0, 0.0}});
    }
};

TEST_P(SalesOrderPairs, ClientTotalsAndTheirDetails)
{
    TfrmRootReport *total = openReport("N74", "frmQryCKXSOrderClientTotal");
    ASSERT_NE(total, nullptr);
    EXPECT_FALSE(total->OpNoViewRight);
    // This month only; the nameless clients are apart by their codes.
    EXPECT_EQ(column(*total, "ClientCode"), (QStringList{QStringLiteral("KH01"), QStringLiteral("KH02"), QStringLiteral("KH03")}));
    EXPECT_EQ(column(*total, "Amount"), (QStringList{QStringLiteral("300"), QStringLiteral("80"), QStringLiteral("20")}));
    EXPECT_DOUBLE_EQ(total->dbgReport->footerValue(QStringLiteral("Quantity")).toDouble(), 24);

    // A name with a quote drills to its own lines.
    ASSERT_TRUE(moveTo(*total, "ClientCode", QStringLiteral("KH01")));
    total->OpenDrillDown(total->ViewFormType());
    pumpEvents();
    TfrmRootReport *detail = report("frmQryCKXSOrderClientDetail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(column(*detail, "OrderNo"), (QStringList{QStringLiteral("XD0001"), QStringLiteral("XD0001")}));

    // An empty name selects the empty and the missing names alike.
    ASSERT_TRUE(moveTo(*total, "ClientCode", QStringLiteral("KH02")));
    total->OpenDrillDown(total->ViewFormType());
    pumpEvents();
    detail = report("frmQryCKXSOrderClientDetail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(column(*detail, "OrderNo"), (QStringList{QStringLiteral("XD0002"), QStringLiteral("XD0003")}));
    EXPECT_DOUBLE_EQ(detail->dbgReport->footerValue(QStringLiteral("Amount")).toDouble(), 100);
}

// The sales order total carries its client box into the detail's client box suiEdtSupplier.
TEST_P(SalesOrderPairs, OrderTotalCarriesTheClientIntoTheDetail)
{
    TfrmRootReport *total = openReport("N97", "frmQryXSOrderTatol");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(column(*total, "OrderNo"), (QStringList{QStringLiteral("XD0001"), QStringLiteral("XD0002"), QStringLiteral("XD0003")}));
    EXPECT_DOUBLE_EQ(total->dbgReport->footerValue(QStringLiteral("OutStoreQty")).toDouble(), 6);
    total->findChild<QLineEdit *>(QStringLiteral("suiEdtClient"))->setText(QStringLiteral("O'Brien百货"));
    total->suiBtQuery->click();
    ASSERT_EQ(column(*total, "OrderNo"), QStringList{QStringLiteral("XD0001")});
    total->OpenDrillDown(total->ViewFormType());
    pumpEvents();
    TfrmRootReport *detail = report("frmQryXSOrderDetail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->findChild<QLineEdit *>(QStringLiteral("suiEdtSupplier"))->text(), QStringLiteral("O'Brien百货"));
    EXPECT_EQ(column(*detail, "GoodsCode"), (QStringList{QStringLiteral("SP001"), QStringLiteral("SP002")}));
}

TAVRO_INSTANTIATE_ENGINES(SalesOrderPairs);

} // namespace

namespace {

// Stock has no period: the current stock and both alarms offer no "时间段"; a report read by
// period does.
// The stock detail with its text changed into one the guard refuses or stops: running its query by
// keys says so in one box, in the program's words, naming what happened (a password column, a
// value past the length limit, a pattern too long, the time limit, a cancel from another session,
// the size limit of the rows); the window goes on.
TEST_P(EveryReportRow, ARefusedChangedStockTextShowsOneBoxAnOperation)
{
    const QString cls = QStringLiteral("TfrmQryCKCurrStoreDetail");
    const QString shipped = stockDetailText();
    ASSERT_FALSE(HasFailure());
    const bool server = engine() == test::Engine::PostgreSQL;
    const QString tooLarge = SqlDriver::resultTooLarge(1);
    // the column put first in the shipped text
    using Case = GuardCase;
    const QByteArray tooLargeText = tooLarge.toUtf8();
    const Case cases[] = {
        {QStringLiteral("(SELECT max(Password) FROM JBUser)"), "查询不能读取密码列JBUser.Password！", "查询无权使用jbuser！"},
        {QStringLiteral("(WITH RECURSIVE r(s, n) AS (SELECT 'xxxxxxxxxx', 0 UNION ALL SELECT s || s, n + 1 FROM r WHERE n < 20) "
                        "SELECT max(length(s)) FROM r)"),
         Case::kValueOver, nullptr},
        {QStringLiteral("('a' LIKE '%") + QString(4010, QLatin1Char('a')) + QStringLiteral("')"), "查询的LIKE或GLOB模式超过了4002字节的限制！", nullptr},
        {QStringLiteral("(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n)"), "查询超时，已停止！",
         "查询超时，已停止！", 500},
        {QStringLiteral("(SELECT pg_sleep(30))"), nullptr, "查询被另一个连接取消，已停止！请再运行一次。", 60000, 0, true},
        {QStringLiteral("'x'"), tooLargeText.constData(), tooLargeText.constData(), 30000, 1},
    };
    // The window reads its text as it opens.
    const auto open = [&] {
        messages.clear();
        EXPECT_TRUE(menu->click(commandOf(cls)));
        pumpEvents();
        auto *r = qobject_cast<TfrmRootReport *>(host->findMdiForm(cls.mid(1)));
        EXPECT_NE(r, nullptr);
        return r;
    };
    const auto press = [&](TfrmRootReport *r) {
        messages.clear();
        EXPECT_TRUE(pressQueryByKeys(r));
        pumpEvents();
    };
    const auto close = [&](TfrmRootReport *r) {
        core::CloseForm(r);
        pumpEvents();
    };
    TfrmRootReport *r = open();
    ASSERT_NE(r, nullptr);
    press(r);
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_GT(r->dtsReport.rowCount(), 0);
    close(r);
    for (const Case &c : cases) {
        const char *want = c.box(server);
        if (!want)
            continue;
        SCOPED_TRACE(c.text.toStdString());
        db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo='SQLQryCKCurrStore'"),
                  Params{QStringLiteral("SELECT ") + c.text + QStringLiteral(" AS Hostile, ") + shipped.mid(7)});
        std::optional<Provoked> provoked(std::in_place, db(), c);
        r = open();
        if (r) {
            EXPECT_LE(messages.texts().size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
            press(r);
        }
        provoked.reset();
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(c.oneBox(messages.texts(), server)) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(r->dtsReport.rowCount(), 0);
        close(r);
    }
    // The shipped text again: the window reads its rows.
    db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo='SQLQryCKCurrStore'"), Params{shipped});
    r = open();
    ASSERT_NE(r, nullptr);
    press(r);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_GT(r->dtsReport.rowCount(), 0);
    close(r);
}

// The stock detail has read its rows; a later press whose read is refused or stopped (the size
// limit, the time limit, a cancel from another workstation, a value past the length limit, a
// pattern too long) shows its one box and leaves no rows of the earlier read: no lines, no footer
// sums, no chart points that would pass for the answer. The text stays harmless until another
// workstation adds the client it waits for.
TEST_P(EveryReportRow, ARefusedLaterReadLeavesNoRowsOfTheEarlierOne)
{
    const QString cls = QStringLiteral("TfrmQryCKCurrStoreDetail");
    const QString shipped = stockDetailText();
    ASSERT_FALSE(HasFailure());
    const bool server = engine() == test::Engine::PostgreSQL;
    const QByteArray tooLarge = SqlDriver::resultTooLarge(1).toUtf8();
    // what the text reads once the client is there
    using Case = GuardCase;
    const Case cases[] = {
        {QStringLiteral("0"), tooLarge.constData(), tooLarge.constData(), 30000, 1},
        {QStringLiteral("(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n)"), "查询超时，已停止！",
         "查询超时，已停止！", 500},
        {QStringLiteral("(SELECT 1 FROM pg_sleep(30))"), nullptr, "查询被另一个连接取消，已停止！请再运行一次。", 60000, 0, true},
        {QStringLiteral("(WITH RECURSIVE r(s, n) AS (SELECT 'xxxxxxxxxx', 0 UNION ALL SELECT s || s, n + 1 FROM r WHERE n < 20) "
                        "SELECT max(length(s)) FROM r)"),
         Case::kValueOver, nullptr},
        {QStringLiteral("('a' LIKE '%") + QString(4010, QLatin1Char('a')) + QStringLiteral("')"), "查询的LIKE或GLOB模式超过了4002字节的限制！", nullptr},
    };
    const auto press = [&](TfrmRootReport *r) {
        messages.clear();
        EXPECT_TRUE(pressQueryByKeys(r));
        pumpEvents();
    };
    const auto chartPoints = [](TfrmRootReport *r) {
        int points = 0;
        for (QAbstractSeries *s : r->dbChartLine->chart()->series())
            if (auto *line = qobject_cast<QLineSeries *>(s))
                points += line->count();
        return points;
    };
    for (const Case &c : cases) {
        const char *want = c.box(server);
        if (!want)
            continue;
        SCOPED_TRACE(c.text.toStdString());
        db().exec(QStringLiteral("DELETE FROM JBClient WHERE ClientNo='STALE'"));
        db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo='SQLQryCKCurrStore'"),
                  Params{QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM JBClient WHERE ClientNo='STALE') THEN ") + c.text
                         + QStringLiteral(" END AS Hostile, ") + shipped.mid(7)});
        messages.clear();
        ASSERT_TRUE(menu->click(commandOf(cls)));
        pumpEvents();
        auto *r = qobject_cast<TfrmRootReport *>(host->findMdiForm(cls.mid(1)));
        ASSERT_NE(r, nullptr);
        r->NChartShowClick();
        press(r);
        ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_GT(r->dtsReport.rowCount(), 0);
        ASSERT_GT(r->dbgReport->footerValue(QStringLiteral("Quantity")).toDouble(), 0);
        ASSERT_GT(chartPoints(r), 0);

        exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES ('STALE', 'STALE', '另一台', 0)");
        std::optional<Provoked> provoked(std::in_place, db(), c);
        press(r);
        provoked.reset();
        EXPECT_TRUE(c.oneBox(messages.texts(), server)) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(r->dtsReport.rowCount(), 0);
        EXPECT_EQ(r->dbgReport->footerValue(QStringLiteral("Quantity")).toDouble(), 0);
        EXPECT_EQ(chartPoints(r), 0);
        core::CloseForm(r);
        pumpEvents();
    }
    db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo='SQLQryCKCurrStore'"), Params{shipped});
}

TEST_P(EveryReportRow, TheStockReportsOfferNoPeriod)
{
    const struct {
        const char *className;
        bool offered;
    } cases[] = {{"TfrmQryCKCurrStoreDetail", false}, {"TfrmQryCKGoodsLack", false}, {"TfrmQryCKOverTotal", false}, {"TfrmQryAllOrderMsg", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.className);
        const StandardReportSettings *settings = nullptr;
        for (const StandardReportSettings &s : reports::StandardReports())
            if (s.className == QLatin1String(c.className))
                settings = &s;
        if (!settings) {
            // the document overview is a form of its own
            grantForm(QString::fromLatin1(c.className), {"01"});
            ASSERT_TRUE(menu->click(commandOf(QString::fromLatin1(c.className))));
            pumpEvents();
        } else {
            grantForm(settings->className, {"01"});
            run(*settings);
        }
        auto *r = qobject_cast<TfrmRootReport *>(host->findMdiForm(QString::fromLatin1(c.className).mid(1)));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(!r->bbtCC->isHidden(), c.offered);
    }
}

// The slow-selling report's ten filters in a window 1024 pixels wide: every caption shows its
// whole text beside its box, none drawn over the next (the panel scrolls when they do not fit).
TEST_P(EveryReportRow, FilterCaptionsStayBesideTheirBoxes)
{
    grantForm(QStringLiteral("TfrmQryXSZSTotal"), {"01"});
    main->resize(1024, 768);
    main->show();
    ASSERT_TRUE(menu->click(commandOf(QStringLiteral("TfrmQryXSZSTotal"))));
    pumpEvents();
    auto *r = qobject_cast<TfrmRootReport *>(host->findMdiForm(QStringLiteral("frmQryXSZSTotal")));
    ASSERT_NE(r, nullptr);
    pumpEvents();
    QLayout *panel = r->pnlSimpleQuery->layout();
    QList<QWidget *> shown;
    for (int i = 0; i < panel->count(); ++i)
        if (QWidget *w = panel->itemAt(i)->widget(); w && w->isVisible())
            shown << w;
    ASSERT_GE(shown.size(), 20);
    for (int i = 1; i < shown.size(); ++i)
        EXPECT_LE(shown[i - 1]->geometry().right(), shown[i]->geometry().left())
            << shown[i - 1]->objectName().toStdString() << " over " << shown[i]->objectName().toStdString();
    for (QWidget *w : shown)
        if (auto *label = qobject_cast<QLabel *>(w))
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
}

// The slow-selling report opened from its menu in a window 1440 and 1024 pixels wide: its query
// button is whole in view without scrolling the filters, and pressing it queries.
TEST_P(EveryReportRow, TheQueryButtonIsInViewWhateverTheFilters)
{
    grantForm(QStringLiteral("TfrmQryXSZSTotal"), {"01"});
    main->show();
    for (const int width : {1440, 1024}) {
        SCOPED_TRACE(width);
        main->resize(width, 900);
        pumpEvents();
        ASSERT_TRUE(menu->click(commandOf(QStringLiteral("TfrmQryXSZSTotal"))));
        pumpEvents();
        auto *r = qobject_cast<TfrmRootReport *>(host->findMdiForm(QStringLiteral("frmQryXSZSTotal")));
        ASSERT_NE(r, nullptr);
        pumpEvents();
        QAbstractButton *query = r->suiBtQuery;
        ASSERT_TRUE(query->isVisible());
        const QRect inMain(query->mapTo(main.get(), QPoint(0, 0)), query->size());
        EXPECT_TRUE(main->rect().contains(inMain)) << inMain.x() << "," << inMain.y() << " " << inMain.width();
        EXPECT_EQ(query->visibleRegion().boundingRect(), query->rect());
        r->dtsReport = Dataset();
        query->setFocus();
        QTest::keyClick(query, Qt::Key_Space);
        pumpEvents();
        EXPECT_GT(r->dtsReport.fieldNames().size(), 0) << "queried";
        core::CloseForm(r);
        pumpEvents();
    }
}

// The stock position on the demo set: every stock row, the costs masked without the cost right,
// and a row's colour x size view holding that goods' cells in that warehouse only.
TEST_P(EveryReportRow, StockPositionAndItsColourSizeView)
{
    grantForm(QStringLiteral("TfrmQryCKCurrStoreDetail"), {"01"});
    ASSERT_TRUE(menu->click(QStringLiteral("NCKQryCurrStore")));
    pumpEvents();
    auto *r = qobject_cast<TfrmRootReport *>(host->findMdiForm(QStringLiteral("frmQryCKCurrStoreDetail")));
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->OpNoViewRight);
    const int stockRows = db().scalar(QStringLiteral("SELECT COUNT(*) FROM CKCurrStore")).toInt();
    ASSERT_GT(stockRows, 0);
    EXPECT_EQ(r->dtsReport.rowCount(), stockRows);
    for (const GridColumn &c : r->dbgReport->columns())
        if (c.fieldName.compare(QStringLiteral("CostPrice"), Qt::CaseInsensitive) == 0 || c.fieldName.compare(QStringLiteral("Amount"), Qt::CaseInsensitive) == 0)
            EXPECT_EQ(c.displayFormat, QStringLiteral("******")) << c.fieldName.toStdString();
    EXPECT_FALSE(r->tbWord->isHidden());
    ASSERT_FALSE(r->ToolButton2->isHidden());

    int withCells = -1;
    for (int i = 0; i < r->dtsReport.rowCount() && withCells < 0; ++i)
        if (db().scalar(QStringLiteral("SELECT COUNT(*) FROM CKCurrStoreCS WHERE GoodsNo=? AND StoreNo=?"),
                        Params{r->dtsReport.value(i, QStringLiteral("GoodsNo")), r->dtsReport.value(i, QStringLiteral("StoreNo"))})
                .toInt() > 0)
            withCells = i;
    ASSERT_GE(withCells, 0);
    r->dtsReport.moveTo(withCells);
    const QString goods = r->dtsReport.value(withCells, QStringLiteral("GoodsNo")).toString();
    const QString store = r->dtsReport.value(withCells, QStringLiteral("StoreNo")).toString();
    QSet<QString> stores;
    double cells = 0;
    QString shownGoods;
    auto previous = core::setColourSizeViewer([&](QWidget *, const core::ColourSizeView &view) {
        shownGoods = view.goodsNo;
        for (int i = 0; i < view.rows->rowCount(); ++i) {
            stores.insert(view.rows->value(i, QStringLiteral("StoreNo")).toString());
            cells += view.rows->value(i, QStringLiteral("Quantity")).toDouble();
        }
    });
    r->ToolButton2->click();
    core::setColourSizeViewer(previous);
    EXPECT_EQ(shownGoods, goods);
    EXPECT_EQ(stores, QSet<QString>{store});
    EXPECT_DOUBLE_EQ(cells, db().scalar(QStringLiteral("SELECT SUM(Quantity) FROM CKCurrStoreCS WHERE GoodsNo=? AND StoreNo=?"), Params{goods, store}).toDouble());
}

} // namespace
