// Opening a 100,000-row Dataset in the data grid (model set, shown offscreen, first paint) and
// scrolling it to the last row (dataset moved there, the grid follows and paints). Prints both
// times; the target for opening is under 300 ms. Also sorting the rows by a Chinese name column
// (pinyin order), as a click on the column title does.
#include "tavro/platform/dataset.h"
#include "tavro/widgets/datagrid.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTableView>
#include <cstdio>

using namespace tavro;

namespace {

constexpr int kRows = 100000;

// Built on the first call and handed out by reference, so the row an iteration leaves it on is
// where the next one finds it.
Dataset &lines()
{
    static Dataset d = [] {
        Dataset ds;
        ds.addField(QStringLiteral("OrderNo"), QMetaType(QMetaType::QString));
        ds.addField(QStringLiteral("SerialNo"), QMetaType(QMetaType::Int));
        ds.addField(QStringLiteral("GoodsCode"), QMetaType(QMetaType::QString));
        ds.addField(QStringLiteral("GoodsName"), QMetaType(QMetaType::QString));
        ds.addField(QStringLiteral("Quantity"), QMetaType(QMetaType::Double));
        ds.addField(QStringLiteral("Price"), QMetaType(QMetaType::Double));
        ds.addField(QStringLiteral("Amount"), QMetaType(QMetaType::Double));
        ds.addField(QStringLiteral("Memo"), QMetaType(QMetaType::QString));
        ds.disableControls();
        for (int i = 0; i < kRows; ++i) {
            ds.append();
            ds.setValue(QStringLiteral("OrderNo"), QStringLiteral("XS%1").arg(i / 50, 8, 10, QLatin1Char('0')));
            ds.setValue(QStringLiteral("SerialNo"), i % 50 + 1);
            ds.setValue(QStringLiteral("GoodsCode"), QStringLiteral("G%1").arg(i % 997, 6, 10, QLatin1Char('0')));
            ds.setValue(QStringLiteral("GoodsName"), QStringLiteral("商品 %1").arg(i % 997));
            ds.setValue(QStringLiteral("Quantity"), double(i % 7 + 1));
            ds.setValue(QStringLiteral("Price"), 12.5);
            ds.setValue(QStringLiteral("Amount"), (i % 7 + 1) * 12.5);
            ds.setValue(QStringLiteral("Memo"), QStringLiteral("line %1").arg(i));
            ds.post();
        }
        ds.mergeChanges();
        ds.first();
        ds.enableControls();
        return ds;
    }();
    return d;
}

QVector<GridColumn> columns()
{
    QVector<GridColumn> cols;
    const char *names[][2] = {{"OrderNo", "单号"},       {"SerialNo", "序|号"}, {"GoodsCode", "商品编号"}, {"GoodsName", "商品名称"},
                              {"Quantity", "数量"},      {"Price", "单价"},     {"Amount", "金额"},         {"Memo", "备注"}};
    int tag = 1;
    for (const auto &n : names) {
        GridColumn c;
        // The field names must be those added in lines(). They are plain Latin letters, while the
        // titles are UTF-8 and would be garbled if read as Latin-1.
        c.fieldName = QString::fromLatin1(n[0]);
        c.title = QString::fromUtf8(n[1]);
        c.tag = tag++;
        cols.append(c);
    }
    return cols;
}

void BM_GridOpenAndScroll(benchmark::State &state)
{
    Dataset &ds = lines();
    double sumOpen = 0, sumScroll = 0;
    int n = 0;
    for (auto _ : state) {
        // The iteration before left the dataset on its last row. Without this step the grid would
        // open at the end and the scroll below would have nowhere to go.
        ds.first();
        QElapsedTimer t;
        t.start();
        // A new grid in each iteration makes every open pay for the model and the first layout. It
        // is destroyed after both times are read, so its teardown is not in them.
        DataGrid grid;
        grid.resize(1200, 800);
        grid.setColumns(columns());
        grid.setFrozenColumns(2);
        grid.setFooterSums({QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("Amount")});
        grid.setDataset(&ds);
        grid.show();
        // show() leaves painting to later events; grab() renders the grid into a pixmap at once,
        // so the paint is done when the clock is read.
        QPixmap first = grid.grab();
        const double open = t.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(first);

        t.restart();
        ds.last();
        QPixmap end = grid.grab();
        const double scroll = t.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(end);
        // Rows count from 0, so the last is 99,999. Without this test a grid that stood still
        // would pass for a fast scroll.
        if (grid.view()->currentIndex().row() != kRows - 1)
            state.SkipWithError("the grid did not follow the dataset to its last row");

        sumOpen += open;
        sumScroll += scroll;
        ++n;
        // The reported time is the sum of both steps; the counters below give the mean of each
        // alone.
        state.SetIterationTime((open + scroll) / 1000.0);
    }
    state.counters["open_ms"] = sumOpen / n;
    state.counters["scroll_end_ms"] = sumScroll / n;
    std::printf("DataGrid, %d rows: open (model, show, first paint) %.1f ms (target < 300 ms); scroll to the end %.1f ms\n", kRows,
                sumOpen / n, sumScroll / n);
}

// Goods names of two to four common characters, in no order.
QString chineseName(int i)
{
    static const QString chars = QStringLiteral("张王李赵刘陈杨黄周吴徐孙马朱胡林郭何高罗郑梁谢宋唐许韩冯邓曹彭曾萧田董潘袁蔡蒋余于杜叶程魏苏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
    QString name;
    // Unsigned multiplication wraps round and scatters neighbouring i over the whole range. The
    // same i gives the same name, so every run sorts the same data.
    unsigned x = unsigned(i) * 2654435761u;
    // Lengths go 2, 3, 4 in turn. The remainder is an index that stays within chars, and the
    // quotient plus an offset feeds the next character. For i = 0, where x starts at 0, the offset
    // keeps the second character from being index 0 again.
    for (int k = 0; k < 2 + i % 3; ++k) {
        name += chars.at(int(x % unsigned(chars.size())));
        x = x / unsigned(chars.size()) + 7919u * unsigned(k + 1);
    }
    return name;
}

void BM_SortByChineseName(benchmark::State &state)
{
    Dataset ds;
    ds.addField(QStringLiteral("Name"), QMetaType(QMetaType::QString));
    ds.disableControls();
    for (int i = 0; i < kRows; ++i) {
        ds.append();
        ds.setValue(QStringLiteral("Name"), chineseName(i));
        ds.post();
    }
    ds.mergeChanges();
    ds.enableControls();
    for (auto _ : state) {
        // Takes the sort off outside the timed span, so that each round asks for Name order afresh
        // and not for the order already set.
        ds.setSort(QString());
        QElapsedTimer t;
        t.start();
        ds.setSort(QStringLiteral("Name"));
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lines();  // built once, outside the measured time
    // UseManualTime reports what SetIterationTime is given, so the resets and checks inside the
    // loops do not count.
    benchmark::RegisterBenchmark("DataGrid/Open100k", BM_GridOpenAndScroll)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Dataset/SortByChineseName100k", BM_SortByChineseName)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
