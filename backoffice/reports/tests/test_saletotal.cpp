#include "shippedsetfixture.h"
#include "typing.h"

#include "saletotal/saletotal.h"

#include "tavro/core/printing.h"
#include "tavro/report/engine.h"
#include "tavro/test/xlsreadback.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/widgets/messages.h"

#include <QAbstractButton>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QLineSeries>
#include <QPieSeries>
#include <QToolButton>

using namespace tavro;
using coretest::pumpEvents;
using reports::TfrmQrySaleTotal;

namespace {

// The monthly sales windows for a plain operator holding their view and print rights, over the
// back office's deliveries of this month in two stores.
class SaleTotalWindows : public reportstest::ShippedSetReports {
protected:
    QStringList modules() const override { return {QStringLiteral("820101"), QStringLiteral("820102")}; }

    void SetUp() override
    {
        ShippedSetReports::SetUp();
        if (IsSkipped())
            return;
        const QDate today = db().scalar(QStringLiteral("SELECT GetDate()")).toDateTime().date();
        first = QDate(today.year(), today.month(), 1);
        rows("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES (?,?,?)", {{"K1", "01", "总仓"}, {"K2", "02", "门店"}});
        rows("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName) VALUES (?,?,?)", {{"G1", "SP001", "衬衫"}});
        rows("INSERT INTO CKXSCheck (OrderNo, OrderDate, StoreNo, InOutTypeNo, CheckFlag) VALUES (?,?,?,1,1)",
             {{"X1", QDateTime(first, QTime(9, 0)), "K1"}, {"X2", QDateTime(first.addDays(1), QTime(9, 0)), "K2"}});
        rows("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Amount) VALUES (?,1,?,?,?)",
             {{"X1", "G1", 2.0, 200.0}, {"X2", "G1", 0.0, 0.0}});
    }

    TfrmQrySaleTotal *open(const char *command, const char *form)
    {
        EXPECT_TRUE(menu->click(QString::fromLatin1(command)));
        pumpEvents();
        return qobject_cast<TfrmQrySaleTotal *>(host->findMdiForm(QString::fromLatin1(form)));
    }

    QDate first;
};

// Both windows open on the current month by store with the days down: a row per day, the store
// columns summed in the footer, one chart series per amount column but the last.
TEST_P(SaleTotalWindows, OpenOnTheMonthByStoreDaysDown)
{
    for (const auto &[command, form, caption, procedure] :
         {std::tuple{"N115", "frmQryQTSaleTotal", "零售月销售汇总表", "P_QryQTSaleTotal_2"},
          std::tuple{"N203", "frmQryHTSaleTotal", "月销售汇总表", "P_QryHTSaleTotal_2"}}) {
        SCOPED_TRACE(form);
        TfrmQrySaleTotal *w = open(command, form);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(caption));
        EXPECT_EQ(w->dtMonth->text(), first.toString(QStringLiteral("yyyy/MM")));
        EXPECT_EQ(w->lastProcedure, QString::fromLatin1(procedure));
        EXPECT_EQ(w->lastArguments, (QVariantList{first.toString(QStringLiteral("yyyy-MM")) + QStringLiteral("-1"), 1, QString(), QString(),
                                                  QString(), QString()}));
        EXPECT_EQ(w->dtsReport.rowCount(), first.daysInMonth());
        EXPECT_EQ(w->dbgReport->footerText(0), QStringLiteral("合计"));
    }
    TfrmQrySaleTotal *w = open("N203", "frmQryHTSaleTotal");
    ASSERT_NE(w, nullptr);
    EXPECT_DOUBLE_EQ(w->dbgReport->footerValue(QStringLiteral("总仓金额")).toDouble(), 200);
    // 日期, 总仓数量, 总仓金额, 门店数量, 门店金额, 合计数量, 合计金额: the first series is the third
    // column, one more for 门店金额, none for the totals' last column.
    EXPECT_EQ(w->lslLegend, (QStringList{QStringLiteral("总仓金额"), QStringLiteral("门店金额")}));
    EXPECT_EQ(w->dbChartLine->chart()->series().size(), 2);
    EXPECT_EQ(w->dbCharPie->chart()->series().size(), 2);
    auto *bars = qobject_cast<QBarSeries *>(w->dbChartBar->chart()->series().value(0));
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->count(), 2);
}

// The query passes the month, the layout's procedure, the grouping and the filters; days across
// bind no chart; the goods layout down needs a goods filter; an empty month is refused.
TEST_P(SaleTotalWindows, QueriesAndTheirRefusals)
{
    TfrmQrySaleTotal *w = open("N203", "frmQryHTSaleTotal");
    ASSERT_NE(w, nullptr);
    RecordingPresenter messages;
    ScopedMessagePresenter scope(&messages);

    ASSERT_TRUE(coretest::chooseItem(w->suirdpDAte, QStringLiteral("横排")));
    ASSERT_TRUE(coretest::chooseItem(w->suiRdpTotal, QStringLiteral("按类别")));
    w->suiEdit1->setText(QStringLiteral("O'Neil"));
    w->suiBtQuery->click();
    EXPECT_EQ(w->lastProcedure, QStringLiteral("P_QryHTSaleTotal"));
    EXPECT_EQ(w->lastArguments.value(1).toInt(), 4);
    EXPECT_EQ(w->lastArguments.value(5).toString(), QStringLiteral("O'Neil"));
    EXPECT_TRUE(w->lslLegend.isEmpty());
    EXPECT_TRUE(w->dbChartLine->chart()->series().isEmpty());

    w->suiEdit1->clear();
    ASSERT_TRUE(coretest::chooseItem(w->suirdpDAte, QStringLiteral("竖排")));
    ASSERT_TRUE(coretest::chooseItem(w->suiRdpTotal, QStringLiteral("按商品")));
    w->suiBtQuery->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("选择商品竖排时必须输入商品相关查询条件,并尽可能输入准确查询条件！")});
    messages.clear();
    w->suiEdtOrderNo->setText(QStringLiteral("SP"));
    w->suiBtQuery->click();
    EXPECT_EQ(messages.texts(), QStringList{});
    EXPECT_EQ(w->lastProcedure, QStringLiteral("P_QryHTSaleTotal_2"));
    EXPECT_EQ(w->lastArguments.value(4).toString(), QStringLiteral("SP"));
    EXPECT_TRUE(w->dtsReport.hasField(QStringLiteral("衬衫金额")));

    w->dtMonth->clear();
    w->suiBtQuery->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择月份！")});
}

// Each layout and grouping chosen by keys in both windows runs that layout's procedure with that
// grouping's number; the lists offer only their choices, the default first.
TEST_P(SaleTotalWindows, EachLayoutAndGroupingChosenByKeysIsTheOneRun)
{
    for (const auto &[command, form, across, down] :
         {std::tuple{"N115", "frmQryQTSaleTotal", "P_QryQTSaleTotal", "P_QryQTSaleTotal_2"},
          std::tuple{"N203", "frmQryHTSaleTotal", "P_QryHTSaleTotal", "P_QryHTSaleTotal_2"}}) {
        SCOPED_TRACE(form);
        TfrmQrySaleTotal *w = open(command, form);
        ASSERT_NE(w, nullptr);
        w->show();
        EXPECT_EQ(w->suirdpDAte->currentText(), QStringLiteral("竖排"));
        EXPECT_EQ(w->suiRdpTotal->currentText(), QStringLiteral("按仓库"));
        EXPECT_EQ(w->suirdpDAte->count(), 2);
        EXPECT_EQ(w->suiRdpTotal->count(), 4);
        // A goods filter, so that goods down is no refusal.
        coretest::keysInto(w->suiEdtOrderNo, QStringLiteral("SP001"));
        const struct {
            const char *layout, *grouping;
            bool down;
            int number;
        } cases[] = {
            {"竖排", "按品牌", true, 3}, {"横排", "按类别", false, 4}, {"横排", "按仓库", false, 1},
            {"竖排", "按商品", true, 2}, {"竖排", "按仓库", true, 1},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.layout + std::string(" ") + c.grouping);
            RecordingScope boxes;
            ASSERT_TRUE(coretest::chooseItem(w->suirdpDAte, QString::fromUtf8(c.layout)));
            ASSERT_TRUE(coretest::chooseItem(w->suiRdpTotal, QString::fromUtf8(c.grouping)));
            coretest::pressByKeys(w->suiBtQuery);
            EXPECT_EQ(boxes.texts(), QStringList{});
            EXPECT_EQ(w->lastProcedure, QString::fromLatin1(c.down ? down : across));
            EXPECT_EQ(w->lastArguments.value(1).toInt(), c.number);
            EXPECT_EQ(w->lastArguments.value(4).toString(), QStringLiteral("SP001"));
        }
    }
}

// "不显示0值" hides the marks that read 0: the day without sales shows no mark.
TEST_P(SaleTotalWindows, ZeroMarksHidden)
{
    TfrmQrySaleTotal *w = open("N203", "frmQryHTSaleTotal");
    ASSERT_NE(w, nullptr);
    w->suichkZero->setChecked(true);
    w->suiBtQuery->click();
    auto *pie = qobject_cast<QPieSeries *>(w->dbCharPie->chart()->series().value(0));
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->count(), first.daysInMonth());
    EXPECT_TRUE(pie->slices().at(0)->isLabelVisible());
    EXPECT_FALSE(pie->slices().at(1)->isLabelVisible());
}

// A day's amount reads as every money figure does, on screen, on paper and in the sheet: lines an
// earlier program stored unrounded (14.25495 + 27.5946) read 41.85, and a day whose sales came
// back (0.1 + 0.2 delivered, 0.3 returned) reads 0, not a binary hair.
TEST_P(SaleTotalWindows, ADaysAmountReadsAsMoneyOnScreenPaperAndSheet)
{
    const QDateTime third(first.addDays(2), QTime(9, 0));
    rows("INSERT INTO CKXSCheck (OrderNo, OrderDate, StoreNo, InOutTypeNo, CheckFlag) VALUES (?,?,?,?,1)",
         {{"X3", third, "K1", 1}, {"X4", third, "K1", 2}, {"X5", third, "K2", 1}});
    rows("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Amount) VALUES (?,?,?,?,?)",
         {{"X3", 1, "G1", 1.0, 0.1}, {"X3", 2, "G1", 2.0, 0.2}, {"X4", 1, "G1", 3.0, 0.3}, {"X5", 1, "G1", 1.0, 14.25495}, {"X5", 2, "G1", 1.0, 27.5946}});
    for (const QString &module : modules())
        grant(module.toLatin1().constData(), "06");   // export
    TfrmQrySaleTotal *w = open("N203", "frmQryHTSaleTotal");
    ASSERT_NE(w, nullptr);
    const auto shown = [&](const QString &field) {
        const int c = w->dbgReport->columnIndex(field);
        return w->dbgReport->model()->data(w->dbgReport->model()->index(2, c)).toString();
    };
    EXPECT_EQ(shown(QStringLiteral("总仓金额")), QStringLiteral("0"));
    EXPECT_EQ(shown(QStringLiteral("门店金额")), QStringLiteral("41.85"));
    EXPECT_EQ(shown(QStringLiteral("合计金额")), QStringLiteral("41.85"));
    EXPECT_EQ(w->dbgReport->footerText(w->dbgReport->columnIndex(QStringLiteral("门店金额"))), QStringLiteral("41.85"));

    QStringList printed;
    auto previous = core::setDirectPrinter([&](const report::RenderedReport &rendered) {
        for (int page = 0; page < rendered.pageCount(); ++page)
            printed += rendered.pageTexts(page);
    });
    core::Login().AccPrintPreview = false;
    w->suitbPrint->click();
    core::setDirectPrinter(previous);
    EXPECT_TRUE(printed.contains(QStringLiteral("41.85"))) << printed.join(QLatin1Char('|')).toStdString();
    for (const QString &text : printed)
        EXPECT_FALSE(text.startsWith(QStringLiteral("41.84")) || text.startsWith(QStringLiteral("0.0000"))) << text.toStdString();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("month"));
    {
        ScopedSaveFileDialog answer([&](QWidget *, const QString &, const QString &) { return file; });
        w->bExcel->trigger();
    }
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据已导出到文件：\n") + QDir::toNativeSeparators(file + QStringLiteral(".xls"))});
    messages.clear();
    const test::XlsCells cells = test::readXlsBack(file + QStringLiteral(".xls"));
    ASSERT_GE(cells.size(), 4);
    const int store = int(cells.first().indexOf(QVariant(QStringLiteral("门店金额"))));
    const int home = int(cells.first().indexOf(QVariant(QStringLiteral("总仓金额"))));
    ASSERT_TRUE(store >= 0 && home >= 0);
    EXPECT_EQ(cells.at(3).at(store).toDouble(), 41.85);   // the title row, then day 1, 2, 3
    EXPECT_EQ(cells.at(3).at(home).toDouble(), 0);
    EXPECT_EQ(cells.last().at(store).toDouble(), 41.85);
}

TAVRO_INSTANTIATE_ENGINES(SaleTotalWindows);

} // namespace
