// The sales reports on a large account set: approved warehouse-delivery lines spread over the year
// up to today (10 lines per delivery, 5,000 goods, 5 stores, every tenth delivery a return-in),
// with the indexes the schema ships. Times, on each engine: the sales analysis by client, goods,
// salesman and warehouse and the gross margin by goods for one month and for the whole period,
// the client sales detail for one month, each through its shipped module SQL into a Dataset; and
// the monthly cross-table procedure of the back office by store with the days down and by goods
// with the days across. Targets: one month < 1 s, whole period < 5 s, the monthly cross-table < 3 s.
//
// TAVRO_BENCH_LINES sets the number of delivery lines (default 2,000,000).
#include "benchengines.h"
#include "generator/accountgen.h"
#include "reportbench.h"

#include "tavro/database/accountdb.h"
#include "tavro/platform/procedures.h"

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <memory>

using namespace tavro;
using bench::benchLines;
using bench::Prepared;
using bench::preparedSets;

namespace {

constexpr int kGoods = 5000;
constexpr int kStores = 5;
constexpr int kLinesPerDelivery = 10;

// Deliveries numbered in date order over the 365 days up to today, all approved.
void generateDeliveries(Connection &c, int lines)
{
    const int deliveries = lines / kLinesPerDelivery;
    const QDate first = QDate::currentDate().addDays(-364);
    Transaction t(c);
    Connection::Statement header(c, QStringLiteral("INSERT INTO CKXSCheck (OrderNo, OrderDate, StoreNo, InOutTypeNo, Amount, CheckFlag) "
                                                   "VALUES (?,?,?,?,?,1)"));
    Connection::Statement line(c, QStringLiteral("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, SaleAmount, "
                                                 "Amount, CKPrice, CKAmount) VALUES (?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < deliveries; ++i) {
        const QString no = QStringLiteral("XC%1").arg(i, 9, 10, QLatin1Char('0'));
        double amount = 0;
        for (int s = 1; s <= kLinesPerDelivery; ++s) {
            const double qty = 1 + (i + s) % 6;
            const double price = 30 + (i * 7 + s) % 90;
            amount += qty * price;
            line.exec(Params{no, s, bench::goodsNo(1 + (i * 13 + s * 101) % kGoods), qty, price, qty * price, qty * price, price / 2,
                             qty * price / 2});
        }
        header.exec(Params{no, QDateTime(first.addDays(qint64(i) * 365 / deliveries), QTime(9 + i % 9, i % 60)),
                           bench::storeNo(1 + i % kStores), i % 10 == 0 ? 2 : 1, amount});
    }
    t.commit();
    c.exec(QStringLiteral("ANALYZE"));
}

Prepared &prepared(const bench::Engine &engine, int lines)
{
    auto &p = preparedSets()[engine.name];
    if (!p) {
        p = std::make_unique<Prepared>();
        p->db = bench::openScratchDatabase(p->conn, engine, QStringLiteral("xsreports"));
        db::migrate(p->conn);
        db::loadModuleStore(p->conn);
        bench::GenerationSize size;
        size.goods = kGoods;
        size.stores = kStores;
        QElapsedTimer clock;
        clock.start();
        bench::generateMasterData(p->conn, size);
        generateDeliveries(p->conn, lines);
        std::printf("%s: %d delivery lines generated in %.1f s\n", engine.name, lines, clock.nsecsElapsed() / 1e9);
        std::fflush(stdout);
    }
    return *p;
}

// What a benchmark runs: a module SQL with the month's or the whole period's condition, or the
// monthly cross-table procedure (grouping 1 by store with the days down, 2 by goods across).
struct Case {
    const char *name;
    const char *moduleSql;
    bool wholePeriod;
    const char *procedure = nullptr;
    int grouping = 0;
};

const Case kCases[] = {
    {"ClientMonth", "SQLQryCKXSClientTotal", false},   {"ClientAll", "SQLQryCKXSClientTotal", true},
    {"GoodsMonth", "SQLQryCKXSGoodsTotal", false},     {"GoodsAll", "SQLQryCKXSGoodsTotal", true},
    {"SalesmanAll", "SQLQryCKXSEmployeeTotal", true},  {"StoreAll", "SQLQryCKXSStoreTotal", true},
    {"MarginGoodsAll", "SQLQryXSGoodsTotal", true},    {"ClientDetailMonth", "SQLQryCKXSClientDetail", false},
    {"MonthByStoreDown", nullptr, false, "P_QryHTSaleTotal_2", 1}, {"MonthByGoodsAcross", nullptr, false, "P_QryHTSaleTotal", 2},
};

void run(benchmark::State &state, const bench::Engine &engine, int lines, const Case &c)
{
    Prepared &p = prepared(engine, lines);
    double total = 0;
    qsizetype rowCount = 0;
    int n = 0;
    for (auto _ : state) {
        bench::Timed t;
        if (c.procedure) {
            QElapsedTimer clock;
            clock.start();
            const QDate today = QDate::currentDate();
            const ProcedureCall call = p.conn.call(QString::fromLatin1(c.procedure),
                                                   Params{today.toString(QStringLiteral("yyyy-MM")) + QStringLiteral("-1"), c.grouping,
                                                          QString(), QString(), QString(), QString()});
            t.ms = clock.nsecsElapsed() / 1e6;
            if (call.rows)
                t.rows = *call.rows;
        } else {
            t = bench::runReport(p.conn, QString::fromLatin1(c.moduleSql), c.wholePeriod ? QStringLiteral(" 1=1 And 1=1 ") : bench::monthCondition());
        }
        total += t.ms;
        rowCount = t.rows.rowCount();
        ++n;
        state.SetIterationTime(t.ms / 1000.0);
    }
    state.counters["query_ms"] = total / n;
    state.counters["rows"] = double(rowCount);
    std::printf("%s, %d lines, %s: %.0f ms, %lld rows\n", engine.name, lines, c.name, total / n, static_cast<long long>(rowCount));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    db::init();
    const int lines = benchLines();
    for (const bench::Engine &e : bench::engines())
        for (const Case &c : kCases)
            bench::registerManual(std::string("SaleReports/") + e.name + "/" + c.name, 3,
                                  [e, lines, &c](benchmark::State &s) { run(s, e, lines, c); });
    const int rc = bench::runBenchmarks(argc, argv);
    for (auto &[name, p] : preparedSets()) {
        bench::dropScratchDatabase(p->conn, p->db);
        p->conn.close();
    }
    return rc;
}
