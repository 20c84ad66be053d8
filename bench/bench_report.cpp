// The report engine from data to PDF: a 200-line document (target under 300 ms), a 10,000-row
// list of about 200 pages (under 5 s) and 1,000 barcode labels (under 2 s). Each figure covers
// layout and writing the PDF file.
#include "tavro/platform/dataset.h"
#include "tavro/report/engine.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QFile>

using namespace tavro;
using namespace tavro::report;

namespace {

// Builds rows that serve as order lines and as labels alike; each template picks the fields it
// names. The values depend only on the row index, so every run lays out the same content.
Dataset lines(int rows)
{
    Dataset ds;
    for (const char *f : {"OrderNo", "SerialNo", "GoodsCode", "GoodsName", "ColorName", "Quantity", "Price", "Amount", "BarCode"})
        ds.addField(QLatin1String(f));
    ds.disableControls();
    for (int i = 0; i < rows; ++i) {
        ds.append();
        ds.setValue(QStringLiteral("OrderNo"), QStringLiteral("XS0001"));
        ds.setValue(QStringLiteral("SerialNo"), i + 1);
        // Goods repeat after 997 rows: row index 1000 gives G000003, and the name below carries
        // the same number 3.
        ds.setValue(QStringLiteral("GoodsCode"), QStringLiteral("G%1").arg(i % 997, 6, 10, QLatin1Char('0')));
        ds.setValue(QStringLiteral("GoodsName"), QStringLiteral("女式真皮短靴 %1").arg(i % 997));
        ds.setValue(QStringLiteral("ColorName"), QStringLiteral("黑色"));
        ds.setValue(QStringLiteral("Quantity"), double(i % 7 + 1));
        ds.setValue(QStringLiteral("Price"), 199.5);
        // Repeats the quantity's expression so that amount = quantity x price: index 9 gives 3
        // pieces and 598.50.
        ds.setValue(QStringLiteral("Amount"), 199.5 * (i % 7 + 1));
        // "69" and the index padded to ten digits make 12 digits, as 690000000005 for index 5.
        // Unlike the goods code it differs on every row.
        ds.setValue(QStringLiteral("BarCode"), QStringLiteral("69%1").arg(i, 10, 10, QLatin1Char('0')));
        ds.post();
    }
    ds.mergeChanges();
    ds.enableControls();
    return ds;
}

// Sets no y, so objects of one band stay at the default height position unless the caller moves
// them, as labelTemplate does.
ReportObject text(const QString &t, double x, double w, double h = 5, const QString &format = {})
{
    ReportObject o;
    o.text = t;
    o.x = x;
    o.width = w;
    o.height = h;
    o.format = format;
    o.frame = 15;
    o.fontSize = 9;
    return o;
}

// An empty dataset name leaves the band without rows of its own, as for titles and footers. The
// default height equals that of text(), so a plain line of text fills its band.
Band band(BandKind kind, std::vector<ReportObject> objects, const QString &dataset = {}, double height = 5)
{
    Band b;
    b.kind = kind;
    b.objects = std::move(objects);
    b.dataset = dataset;
    b.height = height;
    return b;
}

// Header, a framed line grid with repeated column titles, page numbers and totals.
ReportTemplate lineTemplate()
{
    ReportTemplate t;
    t.name = QStringLiteral("销售出库单");
    t.bands.push_back(band(BandKind::ReportTitle, {text(QStringLiteral("销售出库单 [Master.OrderNo]"), 0, 190, 10)}, {}, 12));
    t.bands.push_back(band(BandKind::MasterData, {text(QStringLiteral("客户：[ClientName]  日期：[OrderDate]"), 0, 190)}, QStringLiteral("Master")));
    // Each column starts where the one before ends: 0+12 = 12, 12+25 = 37, 37+55 = 92, and so on
    // to 155+35 = 190, the width of the title. The detail band repeats these positions, so a
    // changed width has to be changed in both.
    Band header = band(BandKind::DetailHeader, {text(QStringLiteral("序号"), 0, 12), text(QStringLiteral("编号"), 12, 25),
                                                text(QStringLiteral("名称"), 37, 55), text(QStringLiteral("颜色"), 92, 18),
                                                text(QStringLiteral("数量"), 110, 20), text(QStringLiteral("单价"), 130, 25),
                                                text(QStringLiteral("金额"), 155, 35)});
    // Has to be set before push_back, which stores a copy of the band.
    header.repeatOnEveryPage = true;
    t.bands.push_back(header);
    // "Detail" has to match the name of a data source given to render, as "Master" does above.
    t.bands.push_back(band(BandKind::DetailData,
                           {text(QStringLiteral("[SerialNo]"), 0, 12), text(QStringLiteral("[GoodsCode]"), 12, 25),
                            text(QStringLiteral("[GoodsName]"), 37, 55), text(QStringLiteral("[ColorName]"), 92, 18),
                            text(QStringLiteral("[Quantity]"), 110, 20), text(QStringLiteral("[Price]"), 130, 25, 5, QStringLiteral("#,##0.00")),
                            text(QStringLiteral("[Amount]"), 155, 35, 5, QStringLiteral("#,##0.00"))},
                           QStringLiteral("Detail")));
    t.bands.push_back(band(BandKind::DetailFooter, {text(QStringLiteral("合计 [SUM(Quantity)]  [SUM(Amount)]"), 0, 190)}));
    // The total is known only once the last page is laid out, so this footer makes the page count
    // part of the work measured.
    t.bands.push_back(band(BandKind::PageFooter, {text(QStringLiteral("第[Page#]页 共[TotalPages#]页"), 0, 190)}, {}, 8));
    return t;
}

ReportTemplate labelTemplate()
{
    ReportTemplate t;
    t.name = QStringLiteral("商品标签");
    Band label = band(BandKind::MasterData, {text(QStringLiteral("[GoodsName]"), 2, 56), text(QStringLiteral("[ColorName] 零售价 [Price]"), 2, 56)},
                      QStringLiteral("Labels"), 33);
    // Both texts start at the same place; the second moves to 6, just under the first, which is 5
    // high.
    label.objects[1].y = 6;
    ReportObject code;
    code.kind = ObjectKind::Barcode;
    code.symbology = QStringLiteral("Code128");
    code.text = QStringLiteral("[BarCode]");
    code.x = 2;
    // The code follows the second text, which ends at 6+5 = 11, and itself ends at 13+18 = 31,
    // inside the band's height of 33.
    code.y = 13;
    code.width = 56;
    code.height = 18;
    label.objects.push_back(code);
    // Three labels side by side take 3 x 63 = 189; each label's objects end at 2+56 = 58 and leave
    // a gap to the next. 1,000 labels make 334 rows, the last with one label.
    label.columns = 3;
    label.columnWidth = 63;
    t.bands.push_back(label);
    return t;
}

// The data sources hold the address of this dataset, so it is static and outlives every render;
// both line reports share its single row.
Dataset &master()
{
    static Dataset d = [] {
        Dataset ds;
        ds.addField(QStringLiteral("OrderNo"));
        ds.addField(QStringLiteral("ClientName"));
        ds.addField(QStringLiteral("OrderDate"));
        ds.append();
        ds.setValue(QStringLiteral("OrderNo"), QStringLiteral("XS0001"));
        ds.setValue(QStringLiteral("ClientName"), QStringLiteral("华联商厦"));
        ds.setValue(QStringLiteral("OrderDate"), QStringLiteral("2026-12-13"));
        ds.post();
        return ds;
    }();
    return d;
}

// Layout and writing both lie inside the timed loop. Every pass writes the same file over the last
// one, and it is removed only after the loop. The sources hold pointers, so the caller's datasets
// have to live until this returns.
void runToPdf(benchmark::State &state, const ReportTemplate &t, const std::vector<DataSource> &sources)
{
    const QString file = QDir::temp().filePath(QStringLiteral("tavro-bench-report.pdf"));
    int pages = 0;
    for (auto _ : state) {
        const RenderedReport r = render(t, sources);
        r.writePdf(file);
        pages = r.pageCount();
    }
    state.counters["pages"] = pages;
    QFile::remove(file);
}

void BM_Document200(benchmark::State &state)
{
    // Built before the timed loop starts, and static so that another run of this function uses the
    // same rows.
    static const Dataset detail = lines(200);
    runToPdf(state, lineTemplate(), {{QStringLiteral("Master"), &master()}, {QStringLiteral("Detail"), &detail}});
}

void BM_List10000(benchmark::State &state)
{
    // Same template as the short document, so the difference lies in the number of rows and the
    // column titles repeated on each new page.
    static const Dataset detail = lines(10000);
    runToPdf(state, lineTemplate(), {{QStringLiteral("Master"), &master()}, {QStringLiteral("Detail"), &detail}});
}

void BM_Labels1000(benchmark::State &state)
{
    static const Dataset labels = lines(1000);
    // The label template names no Master field, so the label rows are the only source.
    runToPdf(state, labelTemplate(), {{QStringLiteral("Labels"), &labels}});
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin when it is constructed. The
    // value set here replaces one from the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The iteration counts are fixed, so the library does not search for a count of its own; the
    // two larger reports run 3 times instead of 10.
    benchmark::RegisterBenchmark("Report/Document200LinesToPdf", BM_Document200)->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark("Report/List10000RowsToPdf", BM_List10000)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("Report/Labels1000ToPdf", BM_Labels1000)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
