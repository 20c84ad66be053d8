// The report base on the shipped all-documents module SQL, through small reports of the test's own
// that follow the rights of the shipped report.
#include "reportfixture.h"

#include "tavro/platform/sqltext.h"
#include "tavro/report/engine.h"
#include "tavro/test/xlsreadback.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/gridexport.h"

#include <QCheckBox>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QPieSeries>
#include <QTest>
#include <QSlider>
#include <QStackedWidget>
#include "tavro/core/condition.h"
#include "tavro/core/select.h"
#include "tavro/widgets/dateinput.h"
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QDir>
#include <QFileInfo>
#include <QToolButton>

using namespace tavro;
using namespace tavro::reportstest;
using core::TfrmRootReport;

namespace {

// A report with an edit box, a type box and no date pair.
class TestReport : public TfrmRootReport {
public:
    // The registry builds the form from FormCreateArgs alone, so the variations between tests come
    // in through the static members, which are read here. A change to them after the form is open
    // has no effect on it.
    explicit TestReport(const core::FormCreateArgs &args) : TfrmRootReport(args)
    {
        MainModuleNo = QStringLiteral("frmQryAllOrderMsg");
        edtOrderNo = AddEditBox(QStringLiteral("suiEdtOrderNo"), QStringLiteral("OrderNo"), core::ConditionTag::TextContains,
                                QStringLiteral("单据编号"));
        edtStore = AddEditBox(QStringLiteral("suiEdtStore"), QStringLiteral("StoreName"), core::ConditionTag::TextEqual,
                              QStringLiteral("仓库"), core::PickerCode::Store);
        setMDataSQL(QStringLiteral("SQLQryAllOrderMsg"));
        // The fixed part narrows the six documents of the fixture to the four purchase orders.
        if (fixed)
            setFixQueryStr(QStringLiteral(" OrderType='进货订单' "));
        setSumFieldsList({QStringLiteral("OrderNo"), QStringLiteral("Amount"), QStringLiteral("BuyAmount")});
        BuyPriceFields = maskedFields;
        ChartXvalue = chartX;
        ChartYvalue = chartY;
    }
    QLineEdit *edtOrderNo = nullptr;
    QLineEdit *edtStore = nullptr;
    // Hands out what PrintSources() returns, so that a test can look at the rows meant for
    // printing.
    std::vector<report::DataSource> printSources() { return PrintSources(); }

    // These outlive the form and the test, so the fixture resets them before each test, and a test
    // sets them before it calls open().
    static inline bool fixed = false;
    static inline QStringList maskedFields;
    static inline QString chartX, chartY;
};

// A total whose rows open TestDetail for their number, carrying the number box.
class TestTotal : public TestReport {
public:
    using TestReport::TestReport;
    // The column handed in is ignored: the detail depends on the current row of the total, so a
    // test has to locate a row before it double-clicks. The number goes through sql::quote() and
    // the condition starts with And, as it is appended to another; the store box is passed along
    // by name.
    void OpenDrillDown(int) override
    {
        OpenDetailReport(QStringLiteral("TfrmQryTestDetail"), QStringLiteral(" And OrderNo=") + sql::quote(CurrentValue(QStringLiteral("OrderNo"))),
                         {{QStringLiteral("suiEdtStore"), QStringLiteral("suiEdtStore")}});
    }
};

// Registers the small reports under class names of their own and starts each test with plain
// settings: no fixed part, no masked fields and no chart axes.
class ReportBase : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        if (IsSkipped())
            return;
        TestReport::fixed = false;
        TestReport::maskedFields.clear();
        TestReport::chartX.clear();
        TestReport::chartY.clear();
        core::registerFormClass<TestReport>(core::formRegistry(), QStringLiteral("TfrmQryTestReport"));
        core::registerFormClass<TestTotal>(core::formRegistry(), QStringLiteral("TfrmQryTestTotal"));
        // The same class under a second name gives the drill-down a target that can be told apart:
        // it is opened as TfrmQryTestDetail and found among the windows as frmQryTestDetail.
        core::registerFormClass<TestReport>(core::formRegistry(), QStringLiteral("TfrmQryTestDetail"));
    }
    void TearDown() override
    {
        // The form registry is shared by the whole process, so the names are taken out again
        // before the next test registers them.
        for (const char *c : {"TfrmQryTestReport", "TfrmQryTestTotal", "TfrmQryTestDetail"})
            core::formRegistry().unregisterForm(QString::fromLatin1(c));
        ReportFixture::TearDown();
    }
    // Works for all three names, since TestTotal derives from TestReport. Callers check the result
    // for null.
    TestReport *open(const char *className = "TfrmQryTestReport") { return openClass<TestReport>(QString::fromLatin1(className)); }
};

TEST_P(ReportBase, OpensWithBothDefaultConditionsAndAnEmptyPanelAddsOneEqualsOne)
{
    TestReport *r = open();
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->OpNoViewRight);
    // On opening, two default conditions of " 1=1 " are joined by And, which gives the doubled
    // blank on both sides of it.
    EXPECT_EQ(r->CurrentCondition(), QStringLiteral(" 1=1  And  1=1 "));
    EXPECT_EQ(r->dtsReport.rowCount(), 6);
    r->suiBtQuery->click();
    // After a query with an empty panel the second part is "1=1 " without its leading blank, so
    // the exact text tells the two paths apart.
    EXPECT_EQ(r->CurrentCondition(), QStringLiteral(" 1=1  And 1=1 "));
    EXPECT_EQ(r->Querystr(), QString());
    EXPECT_EQ(r->QueryExplain(), QString());

    // A filled box: " 1=1 " + its term into Querystr, the readable text shown.
    r->edtOrderNo->setText(QStringLiteral("JD0"));
    r->suiBtQuery->click();
    EXPECT_TRUE(r->Querystr().startsWith(QStringLiteral(" 1=1  and ")));
    // The number box searches for contained text: "JD0" finds the four purchase orders and leaves
    // out JR01 and XD01.
    EXPECT_EQ(column(r->dtsReport, QStringLiteral("OrderNo")), (QStringList{"JD00", "JD01", "JD02", "JD09"}));
    EXPECT_FALSE(r->lblExplain->text().isEmpty());
    // A quote in a box is a value, never SQL.
    r->edtOrderNo->setText(QStringLiteral("x' or '1'='1"));
    r->suiBtQuery->click();
    EXPECT_EQ(r->dtsReport.rowCount(), 0);
}

// The two date boxes must come out as one condition row whose value joins both days with 至,
// followed by one row for the type box. The query then has to apply the same two conditions.
TEST_P(ReportBase, PanelBoxesBuildConditionRowsAndARangeIsOneRow)
{
    TfrmRootReport *r = openByMenu(QStringLiteral("NOrderAllMsg"), QStringLiteral("frmQryAllOrderMsg"));
    ASSERT_NE(r, nullptr);
    r->findChild<QComboBox *>(QStringLiteral("suicmbOrderType"))->setCurrentText(QStringLiteral("销售订单"));
    Dataset rows;
    r->BuildFilterRows(rows);
    ASSERT_EQ(rows.rowCount(), 2);
    // The period boxes open on the current month, so the expected text is built from the fixture's
    // month bounds instead of fixed days.
    const QString d1 = monthStart.toString(QStringLiteral("yyyy-MM-dd")), d2 = monthEnd.toString(QStringLiteral("yyyy-MM-dd"));
    const struct {
        const char *field, *op, *value;
        int type;
    } expected[] = {{"OrderDate", "属于", nullptr, 3}, {"OrderType", "包含", "销售订单", 1}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rows.value(i, QStringLiteral("FieldsName")).toString(), QString::fromLatin1(expected[i].field));
        EXPECT_EQ(rows.value(i, QStringLiteral("Operator")).toString(), QString::fromUtf8(expected[i].op));
        EXPECT_EQ(rows.value(i, QStringLiteral("DataType")).toInt(), expected[i].type);
    }
    EXPECT_EQ(rows.value(0, QStringLiteral("CValue")).toString(), d1 + QStringLiteral("至") + d2);
    EXPECT_EQ(rows.value(1, QStringLiteral("CValue")).toString(), QStringLiteral("销售订单"));
    r->suiBtQuery->click();
    EXPECT_EQ(column(r->dtsReport, QStringLiteral("OrderNo")), QStringList{"XD01"});
}

TEST_P(ReportBase, TypedPeriodIsTheQueriedPeriodAndAnEmptiedBoundTakesToday)
{
    TfrmRootReport *r = openByMenu(QStringLiteral("NOrderAllMsg"), QStringLiteral("frmQryAllOrderMsg"));
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->dtBeginDate, nullptr);
    const QString end = monthEnd.toString(QStringLiteral("yyyy-MM-dd"));
    // Real key presses send the text through the input's own handling of typing, which setting a
    // date directly would pass by.
    const auto type = [](TDateInput *input, const QString &text) {
        input->clear();
        QTest::keyClicks(input, text);
    };
    type(r->dtBeginDate, QStringLiteral("2026-03-01"));
    type(r->dtEndDate, end);
    EXPECT_EQ(r->dtBeginDate->text(), QStringLiteral("2026-03-01"));
    r->suiBtQuery->click();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    // The expected term comes from the same helper the report builds on, so the check is about the
    // field and the two days and not about how an engine writes a date.
    EXPECT_TRUE(r->CurrentCondition().contains(core::DateRangeTerm(QStringLiteral("OrderDate"), QDate(2026, 3, 1), monthEnd)))
        << r->CurrentCondition().toStdString();
    QStringList numbers = column(r->dtsReport, QStringLiteral("OrderNo"));
    EXPECT_TRUE(numbers.contains(QStringLiteral("JD00")));
    // JD00 belongs to last month and is let in by the earlier start; JD09 lies after the month's
    // end and must stay out.
    EXPECT_FALSE(numbers.contains(QStringLiteral("JD09")));

    // A one-digit day is taken when the query runs, without leaving the input first.
    type(r->dtBeginDate, QStringLiteral("2026-3-1"));
    // click() called from code does not move the focus, so the date input gets no chance to tidy
    // its text by losing it; the query itself has to read "2026-3-1" and show it as 2026-03-01.
    r->suiBtQuery->click();
    EXPECT_EQ(r->dtBeginDate->text(), QStringLiteral("2026-03-01"));
    EXPECT_TRUE(r->CurrentCondition().contains(core::DateRangeTerm(QStringLiteral("OrderDate"), QDate(2026, 3, 1), monthEnd)));

    // An emptied bound queries from today, and shows it.
    const QDate today = core::GetServerTime().date();
    r->dtBeginDate->clear();
    r->suiBtQuery->click();
    EXPECT_EQ(r->dtBeginDate->date(), today);
    EXPECT_TRUE(r->CurrentCondition().contains(core::DateRangeTerm(QStringLiteral("OrderDate"), today, monthEnd)));

    // A day that does not exist runs nothing and says which box is wrong.
    const QString before = r->CurrentCondition();
    type(r->dtEndDate, QStringLiteral("2026-02-30"));
    messages.clear();
    r->suiBtQuery->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.texts().front().contains(QStringLiteral("2026-02-30"))) << messages.texts().front().toStdString();
    // The condition is that of the last query that ran, so an unchanged text shows that the wrong
    // day stopped the query before anything was rebuilt.
    EXPECT_EQ(r->CurrentCondition(), before);
}

TEST_P(ReportBase, HandedFilterServesOneQueryAndKeepsTheFixedPart)
{
    TestReport::fixed = true;
    // Handed at creation: the report's own first reading ignores it, the opener's query uses it.
    core::FormCreateArgs given;
    given.filterWhere = QStringLiteral(" OrderNo='JD01' ");
    given.filterExplain = QStringLiteral("来自总表");
    // Opened through the registry directly, because open() has no way to pass a filter along with
    // the creation arguments.
    auto *r = dynamic_cast<TestReport *>(core::formRegistry().openSingle(QStringLiteral("TfrmQryTestReport"), *host, main.get(), given).form);
    pumpEvents();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(column(r->dtsReport, QStringLiteral("OrderNo")), (QStringList{"JD00", "JD01", "JD02", "JD09"}));
    r->suiBtQuery->click();
    EXPECT_EQ(column(r->dtsReport, QStringLiteral("OrderNo")), QStringList{"JD01"});
    EXPECT_EQ(r->lblExplain->text(), QStringLiteral("来自总表"));

    // A handed condition that would widen the rows still stays inside the fixed part.
    r->HandFilter(QStringLiteral(" 1=0 or 1=1 "), QStringLiteral("来自汇总"));
    r->suiBtQuery->click();
    // Joined without brackets, the fixed part And 1=0 or 1=1 would be true for all six documents,
    // since And binds tighter than or. Four rows show that the handed condition is held together
    // as one term.
    EXPECT_EQ(r->dtsReport.rowCount(), 4);
    EXPECT_EQ(r->lblExplain->text(), QStringLiteral("来自汇总"));

    // No explanation is handed this time; the filter must work without one.
    r->HandFilter(QStringLiteral(" OrderNo='JD02' "));
    r->suiBtQuery->click();
    EXPECT_EQ(column(r->dtsReport, QStringLiteral("OrderNo")), QStringList{"JD02"});
    r->edtOrderNo->setText(QStringLiteral("JD0"));
    r->suiBtQuery->click();   // the panel again
    // The handed filter was used up by the query before, so the box decides again: "JD0" within
    // the fixed part gives four rows where the filter gave one.
    EXPECT_EQ(r->dtsReport.rowCount(), 4);
}

// A second drill-down has to replace the first detail and not add a window beside it, and closing
// the total must take the detail along.
TEST_P(ReportBase, TwoDrillDownsLeaveOneFreshDetailThatClosesWithItsTotal)
{
    TestReport *total = open("TfrmQryTestTotal");
    ASSERT_NE(total, nullptr);
    total->edtStore->setText(QStringLiteral("总仓"));
    total->suiBtQuery->click();
    // The double click opens the detail for the current row, so the row is located first.
    ASSERT_TRUE(total->dtsReport.locate(QStringLiteral("OrderNo"), QStringLiteral("JD02")));
    total->dbgReportDblClick();
    pumpEvents();
    // A QPointer turns null when its object is destroyed, which is how the checks below see that a
    // detail is really gone and not just hidden.
    QPointer<TestReport> first = dynamic_cast<TestReport *>(host->findMdiForm(QStringLiteral("frmQryTestDetail")));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(column(first->dtsReport, QStringLiteral("OrderNo")), QStringList{"JD02"});
    EXPECT_EQ(first->lblExplain->text(), total->QueryExplain());
    EXPECT_EQ(first->edtStore->text(), QStringLiteral("总仓"));

    ASSERT_TRUE(total->dtsReport.locate(QStringLiteral("OrderNo"), QStringLiteral("JD01")));
    total->dbgReportDblClick();
    pumpEvents();
    int details = 0;
    // Counts the windows in the area by object name; a sub-window may have no inner widget, so
    // that is tested before the name is read.
    for (QMdiSubWindow *w : area->subWindowList())
        details += w->widget() && w->widget()->objectName() == QLatin1String("frmQryTestDetail");
    EXPECT_EQ(details, 1);
    EXPECT_TRUE(first.isNull());
    QPointer<TestReport> second = dynamic_cast<TestReport *>(host->findMdiForm(QStringLiteral("frmQryTestDetail")));
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(column(second->dtsReport, QStringLiteral("OrderNo")), QStringList{"JD01"});
    // Its own next query uses its panel, carried boxes included.
    second->suiBtQuery->click();
    // The condition on JD01 served the first reading only. Now just the carried store box is
    // filled, and the six documents come back.
    EXPECT_EQ(second->dtsReport.rowCount(), 6);

    core::CloseForm(total);
    pumpEvents();
    EXPECT_TRUE(second.isNull());
}

// The same withheld column is followed through the grid, its footer, the exported file and the
// rows for printing, and then once more with the right granted. A masked value that showed up in
// one of them would give the price away.
TEST_P(ReportBase, MaskedPriceColumnsStayMaskedInGridExportAndPrint)
{
    // The purchase documents' amounts, a purchase price.
    TestReport::maskedFields = {QStringLiteral("BuyAmount")};
    TestReport *r = open();
    ASSERT_NE(r, nullptr);
    const int col = r->dbgReport->columnIndex(QStringLiteral("BuyAmount"));
    ASSERT_GE(col, 0);
    // A row without the figure (a sales order) shows nothing.
    for (int row = 0; row < r->dtsReport.rowCount(); ++row) {
        const QVariant v = r->dtsReport.value(row, QStringLiteral("BuyAmount"));
        EXPECT_EQ(r->dbgReport->model()->data(r->dbgReport->model()->index(row, col)).toString(),
                  v.isNull() || v.toString().isEmpty() ? QString() : QStringLiteral("******"))
            << row;
    }
    EXPECT_EQ(r->dbgReport->footerText(col), QStringLiteral("******"));

    QTemporaryDir dir;
    // Named without an extension on purpose: both the message and the file are expected with
    // ".xls" added.
    const QString file = dir.filePath(QStringLiteral("report"));
    // "导出" says where the file went.
    messages.clear();
    {
        // Answers the save dialog with the prepared path, so that the export runs without a user.
        // The block limits this answer to the one export.
        ScopedSaveFileDialog answer([&](QWidget *, const QString &, const QString &) { return file; });
        r->bExcel->trigger();
    }
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据已导出到文件：\n") + QDir::toNativeSeparators(file + QStringLiteral(".xls"))});
    const test::XlsCells cells = test::readXlsBack(file + QStringLiteral(".xls"));
    ASSERT_GE(cells.size(), 2);
    // The column is looked up by its title in the first exported row; -1 stands for not found and
    // is ruled out before the rows are read.
    int amountAt = -1;
    for (int c = 0; c < cells.at(0).size(); ++c)
        if (cells.at(0).at(c).toString() == QStringLiteral("进货金额"))
            amountAt = c;
    ASSERT_GE(amountAt, 0);
    // Starts at 1 to pass over the titles. Unlike the grid, which leaves a row without a figure
    // blank, the export and the print rows carry the mask in every row.
    for (int row = 1; row < cells.size(); ++row)
        EXPECT_EQ(cells.at(row).at(amountAt).toString(), QStringLiteral("******")) << row;

    const std::vector<report::DataSource> sources = r->printSources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources.front().dataset->rowCount(), 6);
    for (int row = 0; row < sources.front().dataset->rowCount(); ++row)
        EXPECT_EQ(sources.front().dataset->value(row, QStringLiteral("BuyAmount")).toString(), QStringLiteral("******"));
    QHash<QString, QString> variables;
    r->SetReportOperatorVariable(variables);
    // The print variable holds the name together with its single quotes, and those belong to the
    // expected value.
    EXPECT_EQ(variables.value(QStringLiteral("打印员")), QStringLiteral("'张三'"));
    EXPECT_TRUE(variables.contains(QStringLiteral("查询条件")));

    // With the right the values are shown and exported.
    grant("90002", "01");
    // The report is closed and opened anew, so that the checks below look at a form created with
    // the right in place. The old r must not be used between the closing and the next open().
    core::CloseForm(r);
    pumpEvents();
    r = open();
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->dbgReport->footerText(r->dbgReport->columnIndex(QStringLiteral("BuyAmount"))), QStringLiteral("******"));
    EXPECT_NE(r->printSources().front().dataset->value(0, QStringLiteral("BuyAmount")).toString(), QStringLiteral("******"));
}

TEST_P(ReportBase, DateMenuFillsTheDatePairOrSetsTheModulesDateFieldsInAdvancedMode)
{
    TfrmRootReport *r = openByMenu(QStringLiteral("NOrderAllMsg"), QStringLiteral("frmQryAllOrderMsg"));
    ASSERT_NE(r, nullptr);
    // Read once, so that both expected month bounds are worked out from the same moment.
    const QDateTime now = core::GetServerTime();
    r->N7->trigger();   // last month, simple mode: the date pair, then the query
    EXPECT_EQ(r->dtBeginDate->date(), core::FirstDayOfMonthOffset(-1, now).date());
    EXPECT_EQ(r->dtEndDate->date(), core::LastDayOfMonthOffset(-1, now).date());
    // JD00 is the one document dated last month.
    EXPECT_EQ(column(r->dtsReport, QStringLiteral("OrderNo")), QStringList{"JD00"});

    // Advanced mode: the query string stays, the module's date field gets this month.
    r->pnlSimpleQuery->hide();
    const QString before = r->Querystr();
    // With the panel hidden there is no date pair to fill, so the period has to reach the rows by
    // way of the module's own date field while the query string is left alone.
    r->N6->trigger();
    EXPECT_EQ(r->Querystr(), before);
    EXPECT_EQ(r->lblExplain->text(), QStringLiteral("【时间段：本月】"));
    // Six documents less JD00 of last month and JD09, which lies outside this month, leaves four.
    EXPECT_EQ(r->dtsReport.rowCount(), 4);
}

TEST_P(ReportBase, ChartsFollowTheRowsAndSaveAsJpegOnce)
{
    // The axes are copied in the constructor of the report, so they have to be set before open().
    TestReport::chartX = QStringLiteral("OrderNo");
    TestReport::chartY = QStringLiteral("Amount");
    TestReport *r = open();
    ASSERT_NE(r, nullptr);
    // isHidden() tells whether a widget itself was hidden, whatever the state of its parents, and
    // so fits checks on single panels and buttons.
    EXPECT_FALSE(r->tbWord->isHidden());
    EXPECT_FALSE(r->suiChkQty->isVisible());   // the rows have no Quantity
    r->NChartShowClick();
    EXPECT_TRUE(r->pnlReport->isHidden());
    EXPECT_FALSE(r->pnlFooter->isHidden());
    // While suichkZero is ticked a mark of zero is left blank, and other values are written as
    // they are; once it is cleared, zero is written as "0".
    EXPECT_EQ(r->MarkText(0), QString());
    EXPECT_EQ(r->MarkText(12.5), QStringLiteral("12.5"));
    r->suichkZero->setChecked(false);
    EXPECT_EQ(r->MarkText(0), QStringLiteral("0"));

    QTemporaryDir dir;
    for (const QString &chart : {QStringLiteral("线状图"), QStringLiteral("柱状图"), QStringLiteral("饼状图")}) {
        r->cmbRChartType->setCurrentText(chart);
        // The chart page follows the chosen type by position, so the entries of the box and the
        // pages must be kept in the same order.
        EXPECT_EQ(r->pgChart->currentIndex(), r->cmbRChartType->currentIndex());
        for (const QString &name : {QStringLiteral("pie"), QStringLiteral("picture.jpg")}) {
            const QString base = dir.filePath(chart + name);
            ASSERT_TRUE(r->SaveChartPicture(base));
            // The extension is added only where it is missing: "pie" becomes "pie.jpg", while
            // "picture.jpg" stays as it is and must not turn into "picture.jpg.jpg".
            const QString written = base.endsWith(QLatin1String(".jpg")) ? base : base + QStringLiteral(".jpg");
            QFile f(written);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << written.toStdString();
            // A JPEG file starts with these three bytes, so the check covers the content and not
            // just the name.
            EXPECT_TRUE(f.read(3) == QByteArray("\xFF\xD8\xFF", 3));
            EXPECT_FALSE(QFile::exists(written + QStringLiteral(".jpg")));
        }
    }
    r->NRPTShowClick();
    EXPECT_FALSE(r->pnlReport->isHidden());
}

TEST_P(ReportBase, PickerFillsEveryEditOfItsCodeAndACancelEmptiesThem)
{
    TestReport *r = open();
    ASSERT_NE(r, nullptr);
    // The shipped store picker: the pick dialog answers with the first row.
    {
        // The runner takes the place of the modal loop, which would otherwise wait for a user. It
        // shows the dialog, picks the first row by double click and hands back the dialog's own
        // result; a form of another kind is answered with 0, as if cancelled.
        core::ScopedModalRunner pick([](QWidget *form) {
            auto *select = qobject_cast<core::TfrmSelect *>(form);
            if (!select)
                return 0;
            select->show();
            pumpEvents();
            select->dtsSelect.first();
            select->dbgSelectDblClick();
            return select->result();
        });
        // The picker is run by its code and not through a box; the report itself finds the boxes
        // that were added with this code, here the store box.
        r->RunPicker(core::PickerCode::Store);
    }
    EXPECT_EQ(r->edtStore->text(), QStringLiteral("总仓"));
    {
        core::ScopedModalRunner cancel([](QWidget *form) {
            if (auto *select = qobject_cast<core::TfrmSelect *>(form))
                select->suibtQuitClick();
            return 0;
        });
        r->RunPicker(core::PickerCode::Store);
    }
    // Cancelling is not the same as leaving things alone: the store picked before is removed.
    EXPECT_EQ(r->edtStore->text(), QString());
}

TEST_P(ReportBase, PickerEditsRunTheirPickerOnEnterAndDoubleClickAndTypeEditsNeedAPickedCode)
{
    TestReport *r = open();
    ASSERT_NE(r, nullptr);
    // Boxes may still be added to a report that is already open; these two are wired to their
    // pickers just like those made in the constructor.
    QLineEdit *goods = r->AddEditBox(QStringLiteral("suiEdtGoods"), QStringLiteral("GoodsName"), core::ConditionTag::TextEqual,
                                     QStringLiteral("商品"), core::PickerCode::Goods);
    QLineEdit *type = r->AddEditBox(QStringLiteral("suiEdtType"), QStringLiteral("GoodsTypeCode"), core::ConditionTag::TextEqual,
                                    QStringLiteral("商品类别"), core::PickerCode::GoodsType);
    int runs = 0;
    // setReportPicker() returns the picker it replaces, which is kept to be put back at the end.
    // This one counts its runs in a local variable, so it must not outlive the test.
    const core::ReportPicker previousGoods = core::setReportPicker(core::PickerCode::Goods, [&](QWidget *) {
        ++runs;
        return std::optional<core::ReportPick>(core::ReportPick{QStringLiteral("衬衫"), {}});
    });
    // Besides the text this pick carries a second value, the path code, which is what the
    // condition for a goods type compares.
    const core::ReportPicker previousType = core::setReportPicker(core::PickerCode::GoodsType, [](QWidget *) {
        return std::optional<core::ReportPick>(core::ReportPick{QStringLiteral("上装"), QStringLiteral("00010001")});
    });
    QTest::keyClick(goods, Qt::Key_Return);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(goods->text(), QStringLiteral("衬衫"));
    QTest::mouseDClick(goods, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    // The button that belongs to a box is found under the name of the box with "Button" added, and
    // it is the third way into the same picker.
    r->findChild<QAbstractButton *>(QStringLiteral("suiEdtGoodsButton"))->click();
    EXPECT_EQ(runs, 3);

    // A type typed by hand, without a picked code, gives no condition row; a picked one compares
    // its path code, whatever the box's own operator.
    goods->clear();
    type->setText(QStringLiteral("上装"));
    Dataset rows;
    r->BuildFilterRows(rows);
    // The goods box is empty and the typed text has no code behind it, so neither box contributes
    // a row.
    EXPECT_EQ(rows.rowCount(), 0);
    r->RunPicker(core::PickerCode::GoodsType);
    EXPECT_EQ(r->strGoodsTypeNo, QStringLiteral("00010001"));
    r->BuildFilterRows(rows);
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("DataType")).toInt(), 4);
    // The box was added with TextEqual, yet the row carries 右包含 and the code 00010001 in place of
    // the shown text 上装.
    EXPECT_EQ(rows.value(0, QStringLiteral("Operator")).toString(), QStringLiteral("右包含"));
    EXPECT_EQ(rows.value(0, QStringLiteral("CValue")).toString(), QStringLiteral("00010001"));
    core::setReportPicker(core::PickerCode::Goods, previousGoods);
    core::setReportPicker(core::PickerCode::GoodsType, previousType);
}

// The caption of suitbAdd names the command its click runs, and the menu item N8 changes it too,
// so the same button does different things as the test goes on.
TEST_P(ReportBase, QueryModeAndExplanationCommandsFollowTheirCaptions)
{
    TestReport *r = open();
    ASSERT_NE(r, nullptr);
    r->edtOrderNo->setText(QStringLiteral("JD01"));
    r->suiBtQuery->click();
    const QString condition = r->CurrentCondition();
    // "高级查询": the panel goes, its boxes are emptied, the condition dialog runs; cancelled, the
    // rows stay as they were.
    int dialogs = 0;
    {
        core::ScopedModalRunner cancel([&](QWidget *) {
            ++dialogs;
            return 0;
        });
        r->suitbAdd->click();
    }
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(r->pnlSimpleQuery->isHidden());
    EXPECT_EQ(r->edtOrderNo->text(), QString());
    // The box has been emptied but no query has run, so the condition behind the shown rows is
    // still the one for JD01.
    EXPECT_EQ(r->CurrentCondition(), condition);
    r->N8->trigger();
    EXPECT_EQ(r->suitbAdd->text(), QStringLiteral("简单查询"));
    EXPECT_FALSE(r->pnlSimpleQuery->isHidden());
    r->suitbAdd->click();   // repeats "简单查询"
    // The count stays at 1: the button now repeats the simple query and opens no condition dialog.
    EXPECT_EQ(dialogs, 1);

    r->bbtAA->click();
    EXPECT_TRUE(r->pnlQueryExplain->isHidden());
    // This caption names what the next click will do, so it reads "show" while the box is hidden
    // and "hide" while it is shown.
    EXPECT_EQ(r->bbtAA->text(), QStringLiteral("显示说明框"));
    r->bbtAA->click();
    EXPECT_FALSE(r->pnlQueryExplain->isHidden());
    EXPECT_EQ(r->bbtAA->text(), QStringLiteral("隐藏说明框"));
}

TEST_P(ReportBase, TitleSortMarkersSortTheRowsInMarkingOrder)
{
    grantPriceViews();  // a purchase amount withheld has no order to sort by
    TestReport *r = open();
    ASSERT_NE(r, nullptr);
    // The flag of a marker means descending: false gives ASC and true gives DESC. The order of the
    // list decides which field sorts first.
    r->dbgReport->setSortMarkers({{QStringLiteral("OrderType"), false}, {QStringLiteral("BuyAmount"), true}});
    EXPECT_EQ(r->dtsReport.sort(), QStringLiteral("OrderType ASC,BuyAmount DESC"));
    // Type names sort in pinyin order, amounts within a type from the largest.
    EXPECT_EQ(column(r->dtsReport, QStringLiteral("OrderNo")), (QStringList{"JR01", "JD00", "JD09", "JD02", "JD01", "XD01"}));
    // A new query keeps the order the user chose.
    r->suiBtQuery->click();
    EXPECT_EQ(column(r->dtsReport, QStringLiteral("OrderNo")).first(), QStringLiteral("JR01"));
    // Taking the markers away must clear the sort of the rows as well, not just the signs in the
    // titles.
    r->dbgReport->setSortMarkers({});
    EXPECT_EQ(r->dtsReport.sort(), QString());
}

TEST_P(ReportBase, ColourSizeButtonShowsTheMatrixOfTheRowsGoodsOrNothing)
{
    TestReport *r = open();
    ASSERT_NE(r, nullptr);
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CSOptions, CGroupNo, SGroupNo, StopFlag) VALUES (?,?,?,?,?,?,0)",
         {{"G1", "SP001", "衬衫", 3, "001", "001"}});
    QStringList shown;
    // Notes the class and the title of a form that would be shown and closes it with 0, so that
    // the test can tell which dialog was asked for and that there was just one.
    core::ScopedModalRunner record([&](QWidget *form) {
        shown << form->metaObject()->className() + QStringLiteral(":") + form->windowTitle();
        return 0;
    });
    // No rows: no dialog and no message.
    r->CSShowSQL = QStringLiteral("SELECT GoodsNo, GoodsName, 0 AS Quantity FROM JBGoods WHERE 1=0");
    r->CSShowFieldName = QStringLiteral("Quantity");
    messages.clear();
    r->ToolButton2Click();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());

    r->CSShowSQL = QStringLiteral("SELECT a.GoodsNo, a.GoodsName, '001' AS ColorNo, '001' AS SizeNo, 5 AS Quantity FROM JBGoods a "
                                  "WHERE a.GoodsNo='G1'");
    r->ToolButton2Click();
    ASSERT_EQ(shown.size(), 1);
    // metaObject() gives the class name with its namespace. The goods name in the title comes from
    // the GoodsName column of the query.
    EXPECT_EQ(shown.front(), QStringLiteral("tavro::documentforms::TfrmCSShowForm:颜色尺码明细-〖货品: 衬衫〗"));
}

// A chart report: documents counted by type.
class TestChart : public core::TfrmRootQryChart {
public:
    explicit TestChart(const core::FormCreateArgs &args) : core::TfrmRootQryChart(args)
    {
        MainModuleNo = QStringLiteral("frmQryAllOrderMsg");
        // The caption doubles as the chart title: the test finds the same text in strTitle and on
        // the bar chart.
        setWindowTitle(QStringLiteral("单据金额分析"));
        setMDataSQL(QStringLiteral("SQLQryAllOrderMsg"));
        setViewFormType(1);
        // One point for each document number with its amount, so the number of pie slices equals
        // the number of rows.
        strXvalue = QStringLiteral("OrderNo");
        strYvalue = QStringLiteral("Amount");
    }
};

TEST_P(ReportBase, ChartReportShowsBarThenPieTogglesTheGridAndSavesTheShownChart)
{
    // Registered here because only this test uses the class, and taken out again by its last
    // statement.
    core::registerFormClass<TestChart>(core::formRegistry(), QStringLiteral("TfrmQryTestChart"));
    auto *r = openClass<TestChart>(QStringLiteral("TfrmQryTestChart"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->PageControl1->currentIndex(), 0);
    EXPECT_TRUE(r->suiCheckBox1->isChecked());
    EXPECT_EQ(r->suiTrackBar1->value(), 100);
    EXPECT_EQ(r->strTitle, QStringLiteral("单据金额分析"));
    EXPECT_EQ(r->DBChart2->chart()->title(), QStringLiteral("单据金额分析"));
    EXPECT_TRUE(r->pnlFooter->isHidden());   // the base's own charts stay hidden
    r->cmbChartType->setCurrentText(QStringLiteral("饼状图"));
    EXPECT_EQ(r->PageControl1->currentIndex(), 1);
    // Gives -1 when the chart has no series at all, which keeps that case apart from a pie with no
    // slices.
    const auto slices = [r] {
        const QList<QAbstractSeries *> series = r->DBChart1->chart()->series();
        return series.isEmpty() ? -1 : static_cast<int>(qobject_cast<QPieSeries *>(series.front())->count());
    };
    EXPECT_EQ(slices(), 6);
    // The charts follow the rows of each query.
    r->HandFilter(QStringLiteral(" OrderType='进货订单' "));
    r->suiBtQuery->click();
    // The four purchase orders are left of the six documents, so the pie has to be filled anew by
    // the query and not kept from the opening.
    EXPECT_EQ(slices(), 4);

    // The grid double click toggles the grid instead of drilling down.
    EXPECT_EQ(r->tbB->text(), QStringLiteral("隐藏网格"));
    r->dbgReportDblClick();
    EXPECT_TRUE(r->pnlReport->isHidden());
    EXPECT_EQ(r->tbB->text(), QStringLiteral("显示网格"));
    r->tbB->click();
    EXPECT_FALSE(r->pnlReport->isHidden());
    // The double click must not have opened a detail window.
    EXPECT_EQ(host->findMdiForm(QStringLiteral("frmQryTestDetail")), nullptr);

    QTemporaryDir dir;
    // A name without an extension is saved as a bitmap here, where the base report adds ".jpg"; a
    // name ending in ".jpg" still gives a JPEG.
    ASSERT_TRUE(r->SaveChartPicture(dir.filePath(QStringLiteral("pie"))));
    QFile bmp(dir.filePath(QStringLiteral("pie.bmp")));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    // A bitmap file starts with the letters BM.
    EXPECT_EQ(bmp.read(2), QByteArray("BM"));
    ASSERT_TRUE(r->SaveChartPicture(dir.filePath(QStringLiteral("bar.jpg"))));
    QFile jpg(dir.filePath(QStringLiteral("bar.jpg")));
    ASSERT_TRUE(jpg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(jpg.read(3) == QByteArray("\xFF\xD8\xFF", 3));
    core::formRegistry().unregisterForm(QStringLiteral("TfrmQryTestChart"));
}

// Runs the tests above with the parameters the macro supplies, TestChart's test included, as it
// belongs to the same fixture.
TAVRO_INSTANTIATE_ENGINES(ReportBase);

} // namespace
