// The purchase-order reports on a large account set: purchase-order lines spread over the two
// years up to today (10 lines per order, 5,000 goods, 200 suppliers, 5 stores), with the indexes
// the schema ships. Times, on each engine: a one-month purchase report grouped by goods, the
// one-month order total, detail and completion reports (the last full month), and the
// whole-period order total, each through its shipped module SQL into a Dataset, as a report window
// reads it; and the grid showing it (columns, frozen columns, footer sums, first paint). On the
// server the same text's time there alone is shown beside it (server_ms). Targets: one month
// < 1 s, whole period < 5 s, grid < 300 ms.
//
// TAVRO_BENCH_LINES sets the number of order lines (default 2,000,000); TAVRO_BENCH_SETS=<folder>
// keeps the generated account sets and uses them again (reportbench.h).
#include "benchengines.h"
#include "generator/accountgen.h"
#include "reportbench.h"

#include "tavro/database/accountdb.h"
#include "tavro/platform/localtime.h"
#include "tavro/widgets/datagrid.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QPixmap>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>

using namespace tavro;
using bench::benchLines;
using bench::Prepared;
using bench::preparedSets;
using bench::monthCondition;
using bench::Timed;

namespace {

constexpr int kGoods = 5000;
constexpr int kSuppliers = 200;
constexpr int kStores = 5;
constexpr int kLinesPerOrder = 10;

// Orders numbered in date order over the 730 days up to today; every third one approved and
// partly received.
void generateOrders(Connection &c, int lines)
{
    const int orders = lines / kLinesPerOrder;
    const QDate first = QDate::currentDate().addDays(-729);
    Transaction t(c);
    Connection::Statement header(c, QStringLiteral("INSERT INTO JHOrder (OrderNo, OrderDate, SupplierNo, StoreNo, BuyAmount, TaxAmount, "
                                                   "Amount, CheckFlag) VALUES (?,?,?,?,?,?,?,?)"));
    Connection::Statement line(c, QStringLiteral("INSERT INTO JHOrderDetail (OrderNo, SerialNo, GoodsNo, StoreNo, Quantity, OrigPrice, "
                                                 "Price, BuyAmount, Amount, InStoreQty) VALUES (?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < orders; ++i) {
        const QString no = QStringLiteral("JD%1").arg(i, 9, 10, QLatin1Char('0'));
        const QDateTime when(first.addDays(qint64(i) * 730 / orders), QTime(9 + i % 9, i % 60));
        const QString store = bench::storeNo(1 + i % kStores);
        double amount = 0;
        for (int s = 1; s <= kLinesPerOrder; ++s) {
            const double qty = 1 + (i + s) % 12;
            const double price = 20 + (i * 7 + s) % 80;
            amount += qty * price;
            line.exec(Params{no, s, bench::goodsNo(1 + (i * 13 + s * 101) % kGoods), store, qty, price, price, qty * price, qty * price,
                             i % 3 == 0 ? qty / 2 : 0.0});
        }
        header.exec(Params{no, when, bench::supplierNo(1 + i % kSuppliers), store, amount, 0.0, amount, i % 3 == 0 ? 1 : 0});
    }
    t.commit();
    c.exec(QStringLiteral("ANALYZE"));
}

double showInGrid(Dataset &rows, const QStringList &footer)
{
    QElapsedTimer clock;
    clock.start();
    DataGrid grid;
    grid.resize(1200, 800);
    grid.setFrozenColumns(2);
    grid.setFooterSums(footer);
    grid.setDataset(&rows);
    grid.show();
    QPixmap first = grid.grab();
    benchmark::DoNotOptimize(first);
    return clock.nsecsElapsed() / 1e6;
}

Prepared &prepared(const bench::Engine &engine, int lines)
{
    auto &p = preparedSets()[engine.name];
    if (!p) {
        p = std::make_unique<Prepared>();
        const bool generate = bench::openReportSet(*p, engine, QStringLiteral("jhreports"), lines);
        db::migrate(p->conn);
        db::loadModuleStore(p->conn);
        if (!generate) {
            // A kept set: the migrations just run may have added indexes.
            p->conn.exec(QStringLiteral("ANALYZE"));
            std::printf("%s: kept set %s used again\n", engine.name, qPrintable(p->db));
            std::fflush(stdout);
            return *p;
        }
        bench::GenerationSize size;
        size.goods = kGoods;
        size.suppliers = kSuppliers;
        size.stores = kStores;
        QElapsedTimer clock;
        clock.start();
        bench::generateMasterData(p->conn, size);
        const double master = clock.nsecsElapsed() / 1e9;
        generateOrders(p->conn, lines);
        // The server's autovacuum visits the new rows within a minute or so, marking their pages
        // all-visible for index-only reads: done here so that the first runs read as later ones.
        if (p->conn.driver().qtDriverName() == QLatin1String("QPSQL")) {
            p->conn.exec(QStringLiteral("VACUUM ANALYZE JHOrder"));
            p->conn.exec(QStringLiteral("VACUUM ANALYZE JHOrderDetail"));
        }
        bench::markGenerated(*p);
        std::printf("%s: master data %.1f s\n", engine.name, master);
        std::printf("%s: %d order lines generated in %.1f s\n", engine.name, lines, clock.nsecsElapsed() / 1e9);
        std::fflush(stdout);
    }
    return *p;
}

// This thread's CPU time: the client's own part of a read, apart from the server's and the wait.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The last full month: the current month's share of the lines depends on the day the benchmark runs.
QString fullMonth()
{
    return bench::monthCondition(QDate::currentDate().addMonths(-1));
}

void run(benchmark::State &state, const bench::Engine &engine, int lines, const char *what)
{
    Prepared &p = prepared(engine, lines);
    const QString name = QString::fromLatin1(what);
    QString sql;
    QStringList footer;
    if (name == QStringLiteral("GoodsMonth")) {
        sql = bench::reportText(p.conn, QStringLiteral("SQLQryJHOrderDetail"), fullMonth(),
                                QStringLiteral("SELECT GoodsCode, MAX(GoodsName) AS GoodsName, SUM(Quantity) AS Quantity, SUM(InStoreQty) AS "
                                               "InStoreQty, SUM(Amount) AS Amount FROM ("),
                                QStringLiteral(") g GROUP BY GoodsCode ORDER BY GoodsCode"));
        footer = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("Amount")};
    } else if (name == QStringLiteral("TotalMonth") || name == QStringLiteral("TotalAll")) {
        sql = bench::reportText(p.conn, QStringLiteral("SQLQryJHOrderTotal"), name == QStringLiteral("TotalAll") ? QStringLiteral(" 1=1 And 1=1 ") : fullMonth());
        footer = {QStringLiteral("SupplierCode"), QStringLiteral("Quantity"), QStringLiteral("InStoreQty"), QStringLiteral("Amount")};
    } else if (name == QStringLiteral("DetailMonth")) {
        sql = bench::reportText(p.conn, QStringLiteral("SQLQryJHOrderDetail"), fullMonth());
        footer = {QStringLiteral("OrderNo"), QStringLiteral("Quantity"), QStringLiteral("Amount")};
    } else {
        sql = bench::reportText(p.conn, QStringLiteral("SQLQryJHOrderFinish"), fullMonth());
        footer = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("NotInQty")};
    }
    double total = 0, grid = 0, server = 0, cpu = 0;
    qsizetype rowCount = 0;
    int n = 0;
    for (auto _ : state) {
        Timed t;
        QElapsedTimer clock;
        const double cpuBefore = threadCpuMs();
        clock.start();
        t.rows = p.conn.query(sql);
        t.ms = clock.nsecsElapsed() / 1e6;
        cpu += threadCpuMs() - cpuBefore;
        const double g = showInGrid(t.rows, footer);
        total += t.ms;
        grid += g;
        rowCount = t.rows.rowCount();
        ++n;
        state.SetIterationTime(t.ms / 1000.0);
        // Outside the timed part: the same text's time on the server alone.
        state.PauseTiming();
        server += bench::serverMs(p.conn, sql);
        state.ResumeTiming();
    }
    state.counters["query_ms"] = total / n;
    state.counters["grid_ms"] = grid / n;
    state.counters["server_ms"] = server / n;
    state.counters["client_cpu_ms"] = cpu / n;
    state.counters["rows"] = double(rowCount);
    std::printf("%s, %d lines, %s: query %.0f ms (server %.0f ms, this thread's CPU %.0f ms), grid %.0f ms, %lld rows\n", engine.name, lines,
                what, total / n, server / n, cpu / n, grid / n, static_cast<long long>(rowCount));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // As the programs start.
    LoadLocalTimeZoneOnce();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    db::init();
    const int lines = benchLines();
    for (const bench::Engine &e : bench::engines())
        for (const char *what : {"GoodsMonth", "TotalMonth", "DetailMonth", "FinishMonth", "TotalAll"})
            bench::registerManual(std::string("PurchaseReports/") + e.name + "/" + what, 3,
                                  [e, lines, what](benchmark::State &s) { run(s, e, lines, what); });
    const int rc = bench::runBenchmarks(argc, argv);
    bench::dropReportSets();
    return rc;
}
