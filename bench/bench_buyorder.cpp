// The purchase order window on each engine: opening a saved order of 200 lines x 6 sizes in the
// window (header, lines and colour x size rows read, grid laid out, blank rows padded, handlers
// bound), and entering one more goods line by barcode into a 200-line order (barcode found,
// goods line filled and priced, colour x size row added, line arithmetic run). Prints the
// figures; the targets are under 200 ms and under 5 ms.
#include "windowbench.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/widgets/messages.h"
#include "tavro/database/accountdb.h"
#include "tavro/documentforms/rootorderbill.h"
#include "tavro/trade/registerforms.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <cstdio>

using namespace tavro;
using namespace tavro::core;
using tavro::bench::Engine;

namespace {

// Goods 0 to 199 are on the saved order. The number kLines itself, 200, belongs to one more goods
// that is kept for the barcode benchmark.
constexpr int kLines = 200;
constexpr int kSizes = 6;
const QString kOrderNo = QStringLiteral("JDBENCH0001");

// Padded to five digits: 7 gives BG00007.
QString goodsNo(int i)
{
    return QStringLiteral("BG%1").arg(i, 5, 10, QLatin1Char('0'));
}

QString sizeNo(int s)
{
    return QStringLiteral("BZ%1").arg(s);
}

// Writes the master data and the saved order in one transaction. The numbers are fixed, so it is
// meant for a database that does not hold them yet; useEngine sees to that.
void fill(Connection &c)
{
    Transaction tx(c);
    c.exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES ('900', 'admin', '基准', '', 1)"));
    c.exec(QStringLiteral("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, StopFlag) VALUES ('BS1', 'BS1', '基准供应商', 0)"));
    c.exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES ('BK1', 'BK1', '基准仓', 0)"));
    c.exec(QStringLiteral("INSERT INTO JBSGroup (SGroupNo, SGroupName) VALUES ('BSG', '六码')"));
    for (int s = 0; s < kSizes; ++s) {
        c.exec(QStringLiteral("INSERT INTO JBSize (SizeNo, SizeCode, SizeName, Memo) VALUES (?,?,?,?)"),
               Params{sizeNo(s), QString::number(s), QStringLiteral("码%1").arg(s), QString::number(s)});
        c.exec(QStringLiteral("INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES ('BSG', ?)"), Params{sizeNo(s)});
    }
    // Prepared once and run for each goods and each size, which spares parsing the same text over
    // a thousand times.
    Connection::Statement goods(c, QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, BaseUnit, CSOptions, "
                                                  "CGroupNo, SGroupNo, BRefPrice, CostPrice, StopFlag) VALUES (?,?,?,?,'件',2,'001','BSG',30,20,0)"));
    Connection::Statement sku(c, QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) VALUES (?,?,'001',?)"));
    // The bound is inclusive, giving 201 goods. Goods 200 has barcode 69200 and, for its size 3,
    // 69200S3, the code BM_BarcodeLine enters.
    for (int i = 0; i <= kLines; ++i) {
        goods.exec(Params{goodsNo(i), QStringLiteral("BC%1").arg(i), QStringLiteral("基准商品%1").arg(i), QStringLiteral("69%1").arg(i)});
        for (int s = 0; s < kSizes; ++s)
            sku.exec(Params{goodsNo(i), QStringLiteral("69%1S%2").arg(i).arg(s), sizeNo(s)});
    }
    // The header's total has to agree with the lines below: 200 x 6 x 30 = 36,000, which is 200
    // lines of 180.
    c.exec(QStringLiteral("INSERT INTO JHOrder (OrderNo, OrderDate, SupplierNo, StoreNo, Amount, BuyAmount, Operator) "
                          "VALUES (?, '2026-01-10 09:00:00', 'BS1', 'BK1', ?, ?, '基准')"),
           Params{kOrderNo, kLines * kSizes * 30.0, kLines * kSizes * 30.0});
    // The literal 6 pieces and 180 match kSizes cells of one piece each at a price of 30. A change
    // of kSizes needs these values, and the 6件 text, changed with it.
    Connection::Statement line(c, QStringLiteral("INSERT INTO JHOrderDetail (OrderNo, SerialNo, GoodsNo, StoreNo, Quantity, UnitQuantity, "
                                                 "UnitRate, Unit, MixUnit, OrigPrice, Discount, Price, BuyAmount, TaxRate, TaxAmount, Amount) "
                                                 "VALUES (?,?,?,'BK1',6,6,1,'件','6件',30,100,30,180,0,0,180)"));
    Connection::Statement cs(c, QStringLiteral("INSERT INTO JHOrderDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES (?,?,'001',?,1)"));
    for (int i = 0; i < kLines; ++i) {
        line.exec(Params{kOrderNo, i + 1, goodsNo(i)});
        for (int s = 0; s < kSizes; ++s)
            cs.exec(Params{kOrderNo, i + 1, sizeNo(s)});
    }
    tx.commit();
}

// Both benchmarks of an engine call this with the same database name. Migrating, loading the
// module store and filling happen only when switchScratchDatabase returns true; otherwise the
// connection is used as it is.
void useEngine(const Engine &e)
{
    Connection &c = DMFM().PADOConnetion1;
    if (!bench::switchScratchDatabase(c, e, QStringLiteral("bench_buyorder")))
        return;
    db::migrate(c);
    db::loadModuleStore(c);
    fill(c);
}

// The window as the menu command opens it (single MDI window), on a document or empty.
documentforms::TfrmRootOrderBill *openWindow(MdiHost &host, const QString &number)
{
    QWidget *form = formRegistry().openSingle(QStringLiteral("TfrmBuyOrder"), host, nullptr, number).form;
    // Null if no form came back or it is of another class, which BM_OpenOrder allows for when it
    // counts the rows.
    return qobject_cast<documentforms::TfrmRootOrderBill *>(form);
}

void BM_OpenOrder(benchmark::State &state, Engine engine, MdiHost *host)
{
    useEngine(engine);
    double sum = 0;
    int n = 0, lines = 0, cs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        documentforms::TfrmRootOrderBill *w = openWindow(*host, kOrderNo);
        // Handling the queued events is part of the measured time, so layout and painting put off
        // by the window are counted as well.
        QApplication::processEvents();  // the grid follows
        const double ms = t.nsecsElapsed() / 1e6;
        // The benchmark library takes seconds, while the printed figures and the counter are in
        // milliseconds.
        state.SetIterationTime(ms / 1000.0);
        sum += ms;
        ++n;
        // Read after the clock is stopped and printed with the result; zeros there show that no
        // order window was opened.
        lines = w ? w->dtsDetail.rowCount() : 0;
        cs = w ? w->dtsDetailCS.rowCount() : 0;
        // The window is closed outside the measured time, so that the next round builds a new one
        // instead of meeting the one already open.
        bench::closeWindow(w);
    }
    state.counters["ms"] = sum / n;
    std::printf("%s: opening a saved order of %d lines x %d sizes: %.1f ms (%d grid rows, %d colour x size rows; target < 200 ms)\n",
                engine.name, kLines, kSizes, sum / n, lines, cs);
}

void BM_BarcodeLine(benchmark::State &state, Engine engine, MdiHost *host)
{
    useEngine(engine);
    double sum = 0;
    int n = 0;
    // One window serves all rounds; what is measured is the entry of a line, not the opening.
    documentforms::TfrmRootOrderBill *w = openWindow(*host, QString());
    for (auto _ : state) {
        state.PauseTiming();
        w->bAdd->trigger();
        // Fills the order with goods 0 to 199 in size 0, through the same entry as the timed line,
        // so the window is in the state an operator would have brought it to.
        for (int i = 0; i < kLines; ++i)
            w->InputBarcodeLine(QStringLiteral("69%1S0").arg(i), 1);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        // Goods 200 is not yet among the lines, so this entry brings a new goods into the order
        // and not a further piece of one already there.
        w->InputBarcodeLine(QStringLiteral("69%1S3").arg(kLines), 1);
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        sum += ms;
        ++n;
        // Drops the unsaved order, so each round starts again from an empty one and the 201 lines
        // never reach the database.
        w->bCancel->trigger();
    }
    bench::closeWindow(w);
    state.counters["ms"] = sum / n;
    std::printf("%s: one goods line by barcode into a %d-line order: %.2f ms (target < 5 ms)\n", engine.name, kLines, sum / n);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, which is when Qt chooses its platform
    // plugin. A value already in the environment is respected, so the windows can be watched on a
    // real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RecordingScope messages;
    db::init();
    // openWindow looks the window up by its class name in this registry, so the forms are
    // registered before a benchmark runs.
    trade::registerForms(formRegistry());
    bench::loginBenchOperator();
    Login().AccMinusStorage = true;
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    // The benchmark bodies hold a reference to this host, so it and the area must live until
    // runBenchmarks has returned.
    MdiAreaHost host(&area);
    const std::vector<Engine> list = bench::engines();
    for (const Engine &e : list) {
        bench::registerManual(std::string("BuyOrder/") + e.name + "/open 200 lines x 6 sizes", 10,
                              [e, &host](benchmark::State &state) { BM_OpenOrder(state, e, &host); });
        bench::registerManual(std::string("BuyOrder/") + e.name + "/barcode line into 200 lines", 5,
                              [e, &host](benchmark::State &state) { BM_BarcodeLine(state, e, &host); });
    }
    bench::runBenchmarks(argc, argv);
    // Dropped only now, since the benchmarks of an engine share its database.
    bench::dropWindowScratch(list, QStringLiteral("bench_buyorder"));
    return 0;
}
