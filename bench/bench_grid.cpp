// Opening a 100,000-row Dataset in the data grid (model set, shown offscreen, first paint) and
// scrolling it to the last row (dataset moved there, the grid follows and paints). Prints both
// times; the target for opening is under 300 ms.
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
        ds.first();
        QElapsedTimer t;
        t.start();
        DataGrid grid;
        grid.resize(1200, 800);
        grid.setColumns(columns());
        grid.setFrozenColumns(2);
        grid.setFooterSums({QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("Amount")});
        grid.setDataset(&ds);
        grid.show();
        QPixmap first = grid.grab();
        const double open = t.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(first);

        t.restart();
        ds.last();
        QPixmap end = grid.grab();
        const double scroll = t.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(end);
        if (grid.view()->currentIndex().row() != kRows - 1)
            state.SkipWithError("the grid did not follow the dataset to its last row");

        sumOpen += open;
        sumScroll += scroll;
        ++n;
        state.SetIterationTime((open + scroll) / 1000.0);
    }
    state.counters["open_ms"] = sumOpen / n;
    state.counters["scroll_end_ms"] = sumScroll / n;
    std::printf("DataGrid, %d rows: open (model, show, first paint) %.1f ms (target < 300 ms); scroll to the end %.1f ms\n", kRows,
                sumOpen / n, sumScroll / n);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lines();  // built once, outside the measured time
    benchmark::RegisterBenchmark("DataGrid/Open100k", BM_GridOpenAndScroll)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
