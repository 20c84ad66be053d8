/*
 * Shows one month of sales by calling one of two stored procedures, one giving days down the rows
 * and the other days across the columns. FormCreate presets the month, IniForm makes the first
 * opening, and suiBtQueryClick checks the user's choices before each later one. Both go through
 * open, which records the procedure and its arguments, replaces dtsReport and has
 * dtsReportAfterOpen format the grid. That formatting and BindCharts tell the layout from
 * lastProcedure, not from the combo box, so they follow the data on show even after the box has
 * been changed.
 */
#include "saletotal/saletotal.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/datasetsql.h"
#include "tavro/core/textdate.h"
#include "tavro/database/layouts.h"
#include "tavro/platform/procedures.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QLineSeries>
#include <QMenu>
#include <QPieSeries>
#include <QToolButton>
#include <QValueAxis>

namespace tavro::reports {

namespace {

const QString kModuleSql = QStringLiteral("SqlQryQTSaleTotal");
const QString kNoMonth = QStringLiteral("请选择月份！");
const QString kGoodsDown = QStringLiteral("选择商品竖排时必须输入商品相关查询条件,并尽可能输入准确查询条件！");

bool isFigure(const Dataset &ds, int column) { return isFigureType(ds.fieldType(column)); }

// A list of fixed choices: each item carries what it chooses, read back by the item and never by
// its place; the first is the default, and no empty item stands before it.
void setChoices(QComboBox *box, const QList<std::pair<QString, int>> &choices)
{
    box->clear();
    // The number travels as the item's user data, which suiBtQueryClick reads through
    // currentData(), so captions can be reworded or reordered without changing what is sent.
    for (const auto &[text, value] : choices)
        box->addItem(text, value);
    box->setCurrentIndex(0);
}

// DaysDown must stay the first choice in suirdpDAte: IniForm opens with the days down without
// reading the box, and the two agree only through that order.
enum Layout { DaysDown, DaysAcross };

} // namespace

TfrmQrySaleTotal::TfrmQrySaleTotal(const core::FormCreateArgs &args, const QString &caption, const QString &acrossProcedure,
                                   const QString &downProcedure)
    : TfrmGridListReport(args, caption), m_across(acrossProcedure), m_down(downProcedure)
{
    setWindowTitle(caption);
    using core::PickerCode::GoodsType;
    using core::PickerCode::Store;
    dtMonth = AddEditBox(QStringLiteral("dtBeginDate"), QString(), 0, QStringLiteral("开始日期"));
    // The mask admits digits only but not just real months: 2024/13 can be typed, and an unfilled
    // box still yields the slash. The date parse in suiBtQueryClick turns both away.
    dtMonth->setInputMask(QStringLiteral("9999/99"));
    suirdpDAte = AddComboBox(QStringLiteral("suirdpDAte"), QString(), 0, QStringLiteral("日期排列"), {}, true);
    setChoices(suirdpDAte, {{QStringLiteral("竖排"), DaysDown}, {QStringLiteral("横排"), DaysAcross}});
    // The procedures' grouping numbers.
    suiRdpTotal = AddComboBox(QStringLiteral("suiRdpTotal"), QString(), 0, QStringLiteral("汇总方式"), {}, true);
    // These numbers go to the procedure as its second argument. Number 2 is also tested in
    // suiBtQueryClick, and IniForm passes 1, so renumbering means changing those places too.
    setChoices(suiRdpTotal, {{QStringLiteral("按仓库"), 1}, {QStringLiteral("按商品"), 2}, {QStringLiteral("按品牌"), 3}, {QStringLiteral("按类别"), 4}});
    suiStore = AddEditBox(QStringLiteral("suiStore"), QString(), 0, QStringLiteral("仓  库"), Store);
    suiEditGoodsTypeName = AddEditBox(QStringLiteral("suiEditGoodsTypeName"), QString(), 0, QStringLiteral("商品类别"), GoodsType);
    suiEdtOrderNo = AddEditBox(QStringLiteral("suiEdtOrderNo"), QString(), 0, QStringLiteral("商品编号"));
    suiEdit1 = AddEditBox(QStringLiteral("suiEdit1"), QString(), 0, QStringLiteral("品牌名称"));

    // The month replaces the period and condition menus.
    bbtCC->hide();
    suitbAdd->hide();
}

void TfrmQrySaleTotal::FormCreate()
{
    TfrmRootReport::FormCreate();
    // The current month is taken from the server's time, not the workstation's clock. It has to be
    // in the box before IniForm runs, because open reads the month from there.
    dtMonth->setText(core::FirstDayOfMonthOffset(0, core::GetServerTime()).toString(QStringLiteral("yyyy/MM")));
    strQueryExplain.clear();
    setMDataSQL(kModuleSql);
    setViewFormType(1);
}

void TfrmQrySaleTotal::IniForm()
{
    // The base's opening fills a module SQL text; this window opens a procedure instead.
    TfrmRootMDI::IniForm();
    tbB->show();
    tbWord->show();
    if (strFixQueryStr.trimmed().isEmpty())
        strFixQueryStr = QStringLiteral(" 1=1 ");
    if (strQuerystr.trimmed().isEmpty())
        strQuerystr = QStringLiteral(" 1=1 ");
    const core::ModuleText text = core::ReadModuleSQL(kModuleSql);
    strReportSQL = text.sql;
    reportSqlSource = text.source;
    strMTableName = core::TableNameFromSQL(strReportSQL);
    // An empty module text leaves the window without data, and suiBtQueryClick stops on the same
    // test, although open never passes this text to the procedure.
    if (strReportSQL.isEmpty())
        return;
    // Days down, grouped by store, with four empty filters: the same as the first item of each box
    // and blank condition fields.
    open(true, 1, {QString(), QString(), QString(), QString()});
    lblExplain->setText(strQueryExplain);
    pgChart->setCurrentIndex(0);
    BindCharts();
}

void TfrmQrySaleTotal::suiBtQueryClick()
{
    // Adding a fixed day makes a full date to validate: 2024/05 becomes 2024/05/01 and passes,
    // while 2024/13 or a one-digit month gives an invalid date and only the hint.
    const QDate month = QDate::fromString(dtMonth->text() + QStringLiteral("/01"), QStringLiteral("yyyy/MM/dd"));
    if (!month.isValid()) {
        ShowHintBox(kNoMonth);
        return;
    }
    const bool down = suirdpDAte->currentData().toInt() == DaysDown;
    const int grouping = suiRdpTotal->currentData().toInt();
    const QString goodsCode = suiEdtOrderNo->text().trimmed();
    const QString brand = suiEdit1->text().trimmed();
    // The type code counts only while the name box holds text, so clearing the box drops the
    // condition even if strGoodsTypeNo still holds an earlier pick.
    const QString typeCode = suiEditGoodsTypeName->text().trimmed().isEmpty() ? QString() : strGoodsTypeNo;
    // By goods with the days down, every goods item is a pair of columns.
    if (down && grouping == 2 && brand.isEmpty() && typeCode.isEmpty() && goodsCode.isEmpty()) {
        // Any one of brand, goods type or goods code is enough to go on; a store alone is not, as
        // it does not narrow the goods.
        ShowHintBox(kGoodsDown);
        return;
    }
    if (strReportSQL.isEmpty())
        return;
    strQueryExplain.clear();
    lblExplain->clear();
    lslLegend.clear();
    // The charts are emptied before the dataset is replaced. A days-across result then leaves them
    // empty, since they are bound again only for days down.
    UnbindCharts();
    open(down, grouping, {suiStore->text().trimmed(), typeCode, goodsCode, brand});
    if (down)
        BindCharts();
    TakeHandedFilter();
}

// Expects a valid month in dtMonth. The filters must come as store, type code, goods code, brand,
// because they are appended by position after the date and grouping, making six arguments.
void TfrmQrySaleTotal::open(bool down, int grouping, const QStringList &filters)
{
    const QDate month = QDate::fromString(dtMonth->text() + QStringLiteral("/01"), QStringLiteral("yyyy/MM/dd"));
    lastProcedure = down ? m_down : m_across;
    // The first day of the month as the procedure reads it: "2024-05-1".
    lastArguments = {month.toString(QStringLiteral("yyyy-MM")) + QStringLiteral("-1"), grouping};
    for (const QString &f : filters)
        lastArguments << f;
    const ProcedureCall call = core::DMFM().PADOConnetion1.call(lastProcedure, lastArguments);
    // A call that returns no row set gives an empty dataset, so rows of the previous query never
    // stay on show.
    dtsReport = call.rows ? *call.rows : Dataset();
    dtsReport.first();
    dtsReportAfterOpen();
}

void TfrmQrySaleTotal::dtsReportAfterOpen()
{
    TfrmRootReport::dtsReportAfterOpen();
    const bool across = lastProcedure == m_across;
    dtsReport.disableControls();
    // Two columns are frozen only when there are more than three: a three-column result scrolls
    // freely, a four-column one keeps its first two in place.
    dbgReport->setFrozenColumns(dbgReport->columnCount() > 3 ? 2 : 0);
    QStringList footer;
    for (int c = 0; c < dtsReport.fieldCount(); ++c) {
        const QString field = dtsReport.fieldName(c);
        // Column M is hidden whatever its letter case, and skipping the rest of the loop keeps it
        // out of the footer as well.
        if (field.compare(QStringLiteral("M"), Qt::CaseInsensitive) == 0) {
            dbgReport->setColumnVisible(c, false);
            continue;
        }
        if (c == 0) {
            footer << field;
            dbgReport->setColumnWidth(c, 90);
        } else if (across && c == 1) {
            // With the days across, the second column gets a fixed width and no footer sum, even
            // if its type is numeric.
            dbgReport->setColumnWidth(c, 130);
        } else if (isFigure(dtsReport, c)) {
            footer << field;
            dbgReport->setColumnWidth(c, across ? 40 : 70);
            // The procedure's columns name their kind: quantities end in 数量, the rest is money.
            const bool quantity = field.endsWith(QStringLiteral("数量"));
            dbgReport->setColumnFormat(field, db::figurePicture(quantity ? db::FigureKind::Quantity : db::FigureKind::Money));
        }
    }
    dbgReport->setFooterSums(footer);
    dtsReport.enableControls();
}

void TfrmQrySaleTotal::BindCharts()
{
    lslLegend.clear();
    // With the days across, or without a value column, there is nothing to chart.
    if (lastProcedure != m_down || dtsReport.fieldCount() < 3) {
        UnbindCharts();
        return;
    }
    // Field 0 labels the points and field 2 is the first value charted; the field count test above
    // guarantees that both exist. They are set before the base's BindCharts runs.
    ChartXvalue = dtsReport.fieldName(0);
    ChartYvalue = dtsReport.fieldName(2);
    TfrmRootReport::BindCharts();
    lslLegend << ChartYvalue;

    QChart *lineChart = dbChartLine->chart();
    QBarSeries *bars = nullptr;
    for (QAbstractSeries *s : dbChartBar->chart()->series())
        if (!bars)
            bars = qobject_cast<QBarSeries *>(s);
    // Adds a series for each further 金额 column, leaving out the first one met and the last field.
    // With six fields c runs from 1 to 4; if fields 2 and 4 contain 金额, 2 is passed over as
    // already charted through ChartYvalue and 4 gets its own line, bar set and pie.
    bool passedFirst = false;
    for (int c = 1; c < dtsReport.fieldCount() - 1; ++c) {
        const QString field = dtsReport.fieldName(c);
        if (!field.contains(QStringLiteral("金额")))
            continue;
        if (!passedFirst) {
            passedFirst = true;
            continue;
        }
        auto *line = new QLineSeries;
        line->setName(field);
        QPen pen = line->pen();
        pen.setWidth(2);
        line->setPen(pen);
        auto *set = new QBarSet(field);
        auto *pie = new QPieSeries;
        pie->setName(field);
        for (int r = 0; r < dtsReport.rowCount(); ++r) {
            // A null cell counts as 0, so each series keeps one point per row and the point index
            // r stays equal to the row number.
            const double v = dtsReport.value(r, c).toDouble();
            line->append(r, v);
            line->setPointConfiguration(r, QXYSeries::PointConfiguration::LabelVisibility, !MarkText(v).isEmpty());
            *set << v;
            QPieSlice *slice = pie->append(dtsReport.value(r, 0).toString(), v);
            slice->setLabelVisible(!MarkText(v).isEmpty());
        }
        line->setPointLabelsVisible(true);
        line->setPointLabelsFormat(QStringLiteral("@yPoint"));
        // The line must belong to the chart before axes can be attached. It takes the axes already
        // there, so the lines share one scale.
        lineChart->addSeries(line);
        for (QAbstractAxis *axis : lineChart->axes())
            line->attachAxis(axis);
        // The bar series takes ownership of the set; with no bar series nothing else would own it,
        // so it is freed here.
        if (bars)
            bars->append(set);
        else
            delete set;
        dbCharPie->chart()->addSeries(pie);
        lslLegend << field;
    }
}

// The across procedure comes first and the days-down one, ending in _2, second. Swapping them
// would make the formatting and charts treat each result as the other layout.
void registerSaleTotals(core::FormRegistry &registry)
{
    registry.registerForm(QStringLiteral("TfrmQryQTSaleTotal"), [](const core::FormCreateArgs &args) -> QWidget * {
        return new TfrmQrySaleTotal(args, QStringLiteral("零售月销售汇总表"), QStringLiteral("P_QryQTSaleTotal"),
                                    QStringLiteral("P_QryQTSaleTotal_2"));
    });
    registry.registerForm(QStringLiteral("TfrmQryHTSaleTotal"), [](const core::FormCreateArgs &args) -> QWidget * {
        return new TfrmQrySaleTotal(args, QStringLiteral("月销售汇总表"), QStringLiteral("P_QryHTSaleTotal"),
                                    QStringLiteral("P_QryHTSaleTotal_2"));
    });
}

} // namespace tavro::reports

#include "moc_saletotal.cpp"
