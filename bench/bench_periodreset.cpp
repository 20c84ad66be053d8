// The system rebuild (keeping base data and opening stock) and the year-end carry-forward of a set
// with 2,000,000 purchase order lines and 100,000 colour x size stock cells (10,000 goods x 10
// cells in one store), on each engine. Prints the times.
#include "benchengines.h"
#include "rebuild/periodreset.h"

#include "tavro/database/accountdb.h"

#include <QElapsedTimer>

using namespace tavro;
using namespace tavro::bench;

namespace {

// Each benchmark body opens a scratch database, migrates it, fills it with set-based INSERT ...
// SELECT statements and then times one call into the admin code. Filling and dropping stay outside
// the timer. The fill is done once, ahead of the loop, so a further pass would start from the set
// the previous pass left behind. main calls db::init before the bodies run and registers both for
// each engine.
constexpr int kGoods = 10000;
constexpr int kOrders = 20000;   // x 100 lines each

// The order of the inserts matters: the colour x size cells are made from JBGoods, the stock
// totals from those cells, and the order lines from the order headers. It is one transaction,
// committed at the end.
void fillSet(Connection &c)
{
    Transaction t(c);
    c.execBatch(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S1', '01', '总仓');"
                               "INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, NeedPay) VALUES ('P1', '01', '供应商', 500)"));
    // The recursive counter n yields 1 to 10,000 without needing a helper table, giving goods G1
    // to G10000 with no zero padding.
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                          "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions) "
                          "SELECT 'G' || CAST(i AS VARCHAR(10)), 'C' || CAST(i AS VARCHAR(10)), '商品', 10, 3 FROM n")
               .arg(kGoods));
    // Crossing the goods with k = 1 to 10 gives 10,000 x 10 = 100,000 cells, colours C1 to C10 in
    // the one size 001.
    c.exec(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM k WHERE i<10) "
                          "INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) "
                          "SELECT g.GoodsNo, 'S1', 'C' || CAST(k.i AS VARCHAR(3)), '001', 5 FROM JBGoods g CROSS JOIN k"));
    // Summed from the cells so that both stock tables agree: 10 cells x 5 = 50 per goods.
    c.exec(QStringLiteral("INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity, CostPrice) SELECT GoodsNo, 'S1', SUM(Quantity), 10 "
                          "FROM CKCurrStoreCS GROUP BY GoodsNo"));
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                          "INSERT INTO JHOrder (OrderNo, OrderDate, SupplierNo, StoreNo, CheckFlag) "
                          "SELECT 'JD' || CAST(i AS VARCHAR(10)), GetDate(), 'P1', 'S1', 1 FROM n")
               .arg(kOrders));
    // The line number also picks the goods, so each order holds G1 to G100, and 20,000 x 100 gives
    // the 2,000,000 lines.
    c.exec(QStringLiteral("WITH RECURSIVE l(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM l WHERE i<100) "
                          "INSERT INTO JHOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount) "
                          "SELECT o.OrderNo, l.i, 'G' || CAST(l.i AS VARCHAR(10)), 1, 10, 10 FROM JHOrder o CROSS JOIN l"));
    t.commit();
}

void BM_Rebuild(benchmark::State &state, const Engine &engine)
{
    Connection c;
    const QString db = openScratchDatabase(c, engine, QStringLiteral("rebuild"));
    db::migrate(c);
    fillSet(c);
    admin::RebuildOptions o;
    o.keepBase = o.keepOpening = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        admin::RebuildAccount(c, o);
        state.counters["rebuild_s"] = timer.elapsed() / 1000.0;
        std::printf("%s: rebuild of 2,000,000 lines and 100,000 cells %.1f s\n", engine.name, timer.elapsed() / 1000.0);
    }
    dropScratchDatabase(c, db);
}

void BM_CarryForward(benchmark::State &state, const Engine &engine)
{
    Connection c;
    const QString db = openScratchDatabase(c, engine, QStringLiteral("carry"));
    db::migrate(c);
    fillSet(c);
    db::ensureRegistry(c);
    // The process id keeps two runs on the same server from choosing the same database name.
    const QString newDb = QStringLiteral("carried_%1").arg(QCoreApplication::applicationPid());
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        services::BillNumbering numbering;
        admin::CarryForwardAccount(c, db, {newDb, newDb}, QStringLiteral("bench"), numbering);
        state.counters["carry_s"] = timer.elapsed() / 1000.0;
        std::printf("%s: carry-forward of 2,000,000 lines and 100,000 cells %.1f s\n", engine.name, timer.elapsed() / 1000.0);
    }
    // PostgreSQL, for one, refuses to drop the database a connection is using, so another
    // selection is made before the drops.
    c.useDatabase(QString());
    db::unregisterAccountSetNamed(c, newDb);
    c.dropDatabase(newDb);
    dropScratchDatabase(c, db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    db::init();
    for (const Engine &e : engines()) {
        // The engine is captured by value because the body runs later, inside runBenchmarks, when
        // the loop variable is gone.
        registerManual(std::string("SystemRebuild/") + e.name, 1, [e](benchmark::State &state) { BM_Rebuild(state, e); });
        registerManual(std::string("CarryForward/") + e.name, 1, [e](benchmark::State &state) { BM_CarryForward(state, e); });
    }
    return runBenchmarks(argc, argv);
}
