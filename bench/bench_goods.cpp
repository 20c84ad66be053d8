// Goods on each engine, in an account set with 100,000 goods of 3 colours x 2 sizes (600,000
// composed SKU barcodes), spread over a tree of 36 goods types and 20 brands:
// - saving a goods kept in 12 colours x 10 sizes: the editor's save transaction (goods row, its
//   private colour and size groups, the 120 composed SKU barcodes rebuilt); target < 30 ms;
// - scanning a barcode to its goods and SKU; target < 2 ms;
// - opening the goods list through the form registry until it is shown with its rows; target
//   < 300 ms. The machine may be shared: the median, the first open in the process and the load
//   average are printed too.
#include "benchengines.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rootform.h"
#include "tavro/core/baseinfo.h"
#include "tavro/database/accountdb.h"
#include "tavro/masterdata/goods.h"
#include "tavro/masterdata/goodsforms.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/widgets/messages.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <vector>

using namespace tavro;
using namespace tavro::core;
using tavro::bench::Engine;

namespace {

// Goods numbers are padded to six digits, so kGoods can grow to 1,000,000 before they get longer.
// The tree has 6 kinds plus 6 x 5 types, 36 in all.
constexpr int kGoods = 100000;
constexpr int kKinds = 6;
constexpr int kTypesPerKind = 5;
constexpr int kBrands = 20;

QString goodsNo(int i)
{
    return QStringLiteral("0001%1").arg(i, 6, 10, QLatin1Char('0'));
}

void fill(Connection &c)
{
    Transaction tx(c);
    // 900 is the number main puts into Login, so the forms open under a user who exists in the
    // account set.
    c.exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES ('900', 'admin', '基准', '', 1)"));
    Connection::Statement colour(c, QStringLiteral("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES (?, ?, ?)"));
    Connection::Statement size(c, QStringLiteral("INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES (?, ?, ?)"));
    // The save benchmark uses all twelve colours and ten sizes; the mass of goods uses only C01 to
    // C03 with Z01 and Z02, through the groups BG3 and BS2. Colour codes run from 01 to 12 and
    // size codes from 31 to 40, which is why a scanned code can end in 02 and 32.
    for (int i = 1; i <= 12; ++i)
        colour.exec(Params{QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')),
                           QStringLiteral("色%1").arg(i)});
    for (int i = 1; i <= 10; ++i)
        size.exec(Params{QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("%1").arg(i + 30), QStringLiteral("码%1").arg(i + 30)});
    c.exec(QStringLiteral("INSERT INTO JBCGroup (CGroupNo, CGroupName) VALUES ('BG3', '三色')"));
    c.exec(QStringLiteral("INSERT INTO JBCGroupDetail (CGroupNo, ColorNo) VALUES ('BG3', 'C01'), ('BG3', 'C02'), ('BG3', 'C03')"));
    c.exec(QStringLiteral("INSERT INTO JBSGroup (SGroupNo, SGroupName) VALUES ('BS2', '两码')"));
    c.exec(QStringLiteral("INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES ('BS2', 'Z01'), ('BS2', 'Z02')"));
    // A shop's type tree (6 kinds of 5 types each) and 20 brands; the goods spread over both.
    Connection::Statement type(c, QStringLiteral("INSERT INTO JBGoodsType (GoodsTypeNo, GoodsTypeCode, GoodsTypeName, ParentNo, AutoCode) "
                                                 "VALUES (?, ?, ?, ?, ?)"));
    QStringList leaves;
    for (int k = 1; k <= kKinds; ++k) {
        const QString code = QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'));
        const QString no = QStringLiteral("0001%1").arg(k, 4, 10, QLatin1Char('0'));
        type.exec(Params{no, code, QStringLiteral("大类%1").arg(k), QStringLiteral("0"), no});
        for (int j = 1; j <= kTypesPerKind; ++j) {
            // Adding 100 keeps the types clear of the kinds' own numbers: type 3 of kind 3 is 133,
            // so 00010133, and its AutoCode is the parent's number and 03, 0001000303. With more
            // than ten types to a kind the numbers would run into those of the next kind.
            const QString child = QStringLiteral("0001%1").arg(100 + k * 10 + j, 4, 10, QLatin1Char('0'));
            type.exec(Params{child, QStringLiteral("%1").arg(j, 2, 10, QLatin1Char('0')), QStringLiteral("类别%1-%2").arg(k).arg(j), no,
                             no + QStringLiteral("%1").arg(j, 2, 10, QLatin1Char('0'))});
            leaves << child;
        }
    }
    Connection::Statement brand(c, QStringLiteral("INSERT INTO JBBrand (BrandNo, BrandCode, BrandName) VALUES (?, ?, ?)"));
    for (int b = 1; b <= kBrands; ++b)
        brand.exec(Params{QStringLiteral("B%1").arg(b, 3, 10, QLatin1Char('0')), QStringLiteral("%1").arg(b, 3, 10, QLatin1Char('0')),
                          QStringLiteral("品牌%1").arg(b)});
    Connection::Statement goods(c, QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, GoodsTypeNo, BrandNo, BarCode, PinyinCode, "
                                                  "Model, BaseUnit, Season, YearBy, CSOptions, CGroupNo, SGroupNo, BarcodeType, CostPrice, "
                                                  "BRefPrice, SRefPrice, MemberPrice, StopFlag) "
                                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '件', ?, '2026', 3, 'BG3', 'BS2', 1, 50, 55, 99, 89, 0)"));
    static const char *const seasons[] = {"春", "夏", "秋", "冬"};
    // Every value comes from i, so each run writes the same goods. Goods 42 gets leaf 12 (type 3
    // of kind 3), brand B003, barcode 6900000042 and the third season.
    for (int i = 0; i < kGoods; ++i)
        goods.exec(Params{goodsNo(i), QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i),
                          leaves.at(i % leaves.size()), QStringLiteral("B%1").arg(1 + i % kBrands, 3, 10, QLatin1Char('0')),
                          QStringLiteral("69%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("SP%1").arg(i),
                          QStringLiteral("M%1").arg(i % 50), QString::fromUtf8(seasons[i % 4])});
    // Every goods' composed barcodes, by the shipped rule, in one statement.
    c.exec(QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) "
                          "SELECT g.GoodsNo, F_ComposeSkuBarcode(g.BarCode, g.GoodsCode, c.ColorCode, s.SizeCode, g.CSOptions, g.BarcodeType), "
                          "c.ColorNo, s.SizeNo FROM JBGoods g "
                          "JOIN JBCGroupDetail cd ON cd.CGroupNo=g.CGroupNo JOIN JBColor c ON c.ColorNo=cd.ColorNo "
                          "JOIN JBSGroupDetail sd ON sd.SGroupNo=g.SGroupNo JOIN JBSize s ON s.SizeNo=sd.SizeNo"));
    tx.commit();
    // Follows the commit, so that the statistics the engine plans its queries with take in the
    // rows just written.
    c.exec(QStringLiteral("ANALYZE"));
}

// All benchmarks here share the connection held by DMFM. When switchScratchDatabase answers false
// the database is used as it stands, with whatever earlier benchmarks wrote; otherwise the tables
// are made before fill writes to them.
void useEngine(const Engine &e)
{
    Connection &c = DMFM().PADOConnetion1;
    if (!bench::switchScratchDatabase(c, e, QStringLiteral("bench_goods")))
        return;
    db::migrate(c);
    db::loadModuleStore(c);
    QElapsedTimer t;
    t.start();
    fill(c);
    std::printf("%s: %d goods and %d SKU barcodes written in %.1f s\n", e.name, kGoods,
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM JBClothBarCode")).toInt(), t.nsecsElapsed() / 1e9);
}

void BM_SaveGoods(benchmark::State &state, Engine engine)
{
    useEngine(engine);
    Connection &c = DMFM().PADOConnetion1;
    QStringList colours, sizes;
    for (int i = 1; i <= 12; ++i)
        colours << QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 10; ++i)
        sizes << QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0'));
    // The same goods, 0001050000, is saved in each iteration. On freshly filled data the first
    // save replaces its 3 x 2 barcodes and the later ones a full set of 120.
    const QString no = goodsNo(kGoods / 2);
    double sum = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            // This block closes before the clock is read, so the commit is part of the measured
            // save.
            Transaction tx(c);
            c.exec(QStringLiteral("UPDATE JBGoods SET GoodsName=?, CSOptions=3, BarcodeType=1 WHERE GoodsNo=?"),
                   Params{QStringLiteral("十二色十码%1").arg(n), no});
            const QString cg = masterdata::WritePrivateGroup(c, true, no, QStringLiteral("G%1").arg(kGoods / 2), colours);
            const QString sg = masterdata::WritePrivateGroup(c, false, no, QStringLiteral("G%1").arg(kGoods / 2), sizes);
            // Must come before the barcodes: GenerateClothBarcodes is given only the goods number,
            // so by then the row has to name the new groups.
            c.exec(QStringLiteral("UPDATE JBGoods SET CGroupNo=?, SGroupNo=? WHERE GoodsNo=?"), Params{cg, sg, no});
            masterdata::GenerateClothBarcodes(c, no);
            tx.commit();
        }
        const double ms = t.nsecsElapsed() / 1e6;
        sum += ms;
        ++n;
        state.SetIterationTime(ms / 1000.0);
    }
    // Counted outside the timing and printed, to show that the saves did the full work: 12 x 10
    // should give 120.
    const int skus = c.scalar(QStringLiteral("SELECT COUNT(*) FROM JBClothBarCode WHERE GoodsNo=?"), Params{no}).toInt();
    state.counters["ms"] = sum / n;
    std::printf("%s: saving a goods of 12 colours x 10 sizes (%d SKU barcodes): %.2f ms (target < 30 ms)\n", engine.name, skus, sum / n);
}

void BM_ScanBarcode(benchmark::State &state, Engine engine)
{
    useEngine(engine);
    Connection &c = DMFM().PADOConnetion1;
    double sum = 0;
    int n = 0;
    for (auto _ : state) {
        // A different goods every scan: colour 02, size 32 of goods n * 7919 mod 100,000.
        const int i = (n * 7919 + 11) % kGoods;
        // The code is the goods' barcode, then the colour code and the size code: the first scan
        // has i = 11 and looks for 69000000110232, the SKU of C02 and Z02. 7919 shares no factor
        // with 100,000, so no goods comes up twice within 100,000 scans. The string is built
        // before the timer starts.
        const QString code = QStringLiteral("69%1").arg(i, 8, 10, QLatin1Char('0')) + QStringLiteral("0232");
        masterdata::SkuHit hit;
        QElapsedTimer t;
        t.start();
        const bool found = masterdata::FindSkuBarcode(c, code, hit);
        const double ms = t.nsecsElapsed() / 1e6;
        // The hit must also name the right goods, so a fast but wrong answer fails the run. The
        // test comes after the time is read and does not add to it.
        if (!found || hit.goodsNo != goodsNo(i))
            state.SkipWithError("barcode not found");
        sum += ms;
        ++n;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms"] = sum / n;
    std::printf("%s: scanning a barcode among %d SKU barcodes: %.3f ms (target < 2 ms)\n", engine.name, kGoods * 6, sum / n);
}

// CPU time of this process (all threads, user and system) in ms: on a shared machine it shows
// the work done apart from the time spent waiting for a processor.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void BM_OpenGoodsList(benchmark::State &state, Engine engine, MdiHost *host)
{
    useEngine(engine);
    // A session has its main window and usually another list up before the goods list opens: the
    // colour list is opened and closed once, so that the first open below pays for its own rows
    // and grid, not for the toolkit's first window with a grid (fonts, style).
    if (QWidget *warm = formRegistry().openNew(QStringLiteral("TfrmColorInfo"), *host)) {
        QApplication::processEvents();
        CloseForm(warm);
        QApplication::processEvents();
        // No event loop is running here, so processEvents can leave postponed deletions waiting;
        // sending them by hand frees the closed form before the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::vector<double> times, cpuTimes;
    int rows = 0;
    for (auto _ : state) {
        const double cpu0 = cpuMs();
        QElapsedTimer t;
        t.start();
        QWidget *form = formRegistry().openNew(QStringLiteral("TfrmGoodsInfo"), *host);
        // Inside the timed span, so that the events posted while the form opened, painting among
        // them, count as part of opening.
        QApplication::processEvents();
        const double ms = t.nsecsElapsed() / 1e6;
        cpuTimes.push_back(cpuMs() - cpu0);
        // A form that did not open, or is of another class, gives a null list and 0 rows, which
        // the check below reports.
        auto *list = qobject_cast<TfrmRootBaseInfo *>(form);
        rows = list ? list->dtsBaseData.rowCount() : 0;
        if (rows != kGoods)
            state.SkipWithError("the list did not open with every goods");
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        CloseForm(form);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double mean = std::accumulate(times.begin(), times.end(), 0.0) / double(times.size());
    // Must be taken before the sort, which moves the fastest open to the front.
    const double first = times.front();  // the first open in the process touches its memory for the first time
    std::sort(times.begin(), times.end());
    // With 7 times this is index 3, the fourth fastest; an even count would give the upper of the
    // two middle values.
    const double median = times[times.size() / 2];
    std::sort(cpuTimes.begin(), cpuTimes.end());
    const double cpuMedian = cpuTimes[cpuTimes.size() / 2];
    double load = 0;
    // The first number in this file is the load average over one minute. Where the file cannot be
    // opened or read, load stays 0 and the line prints 0.00.
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    state.counters["ms"] = mean;
    std::printf("%s: opening the goods list of %d goods: mean %.1f ms, median %.1f ms, fastest %.1f ms, first %.1f ms, this "
                "process's CPU median %.1f ms, %d rows (target < 300 ms; load average %.2f)\n",
                engine.name, kGoods, mean, median, times.front(), first, cpuMedian, rows, load);
}

} // namespace

int main(int argc, char **argv)
{
    // QApplication picks its platform while it is constructed, so the default has to be set before
    // it. A value already in the environment is kept, which lets the forms be shown on a real
    // screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RecordingScope messages;
    db::init();
    masterdata::RegisterPickerForms(formRegistry());
    masterdata::RegisterGoodsForms(formRegistry());
    Login().CurrentUserNo = QStringLiteral("900");
    Login().CurrentUserName = QStringLiteral("基准");
    Login().CurrentUserCode = QStringLiteral("admin");
    Login().OrganCode = QStringLiteral("0001");
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    // The lambdas below hold host by reference; it and area live until main returns, past the last
    // benchmark.
    MdiAreaHost host(&area);
    const std::vector<Engine> list = bench::engines();
    for (const Engine &e : list) {
        // The three benchmarks of an engine are registered one after another, so a scratch
        // database filled for the first can serve the other two.
        bench::registerManual(std::string("Goods/") + e.name + "/save 12 colours x 10 sizes", 30,
                              [e](benchmark::State &state) { BM_SaveGoods(state, e); });
        bench::registerManual(std::string("Goods/") + e.name + "/scan a barcode among 600,000", 200,
                              [e](benchmark::State &state) { BM_ScanBarcode(state, e); });
        bench::registerManual(std::string("Goods/") + e.name + "/open the list of 100,000 goods", 7,
                              [e, &host](benchmark::State &state) { BM_OpenGoodsList(state, e, &host); });
    }
    bench::runBenchmarks(argc, argv);
    Connection &c = DMFM().PADOConnetion1;
    for (const Engine &e : list) {
        c.close();
        // The name to drop comes from opening the scratch database once more, after closing
        // whatever the last benchmark or the last pass left open.
        bench::dropScratchDatabase(c, bench::openScratchDatabase(c, e, QStringLiteral("bench_goods")));
    }
    c.close();
    if (!messages.shown.isEmpty())
        std::printf("messages shown: %s\n", qPrintable(messages.texts().join(QLatin1Char('|'))));
    return 0;
}
