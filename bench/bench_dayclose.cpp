// The retail day close of 100,000 till sale lines (10,000 sales of 10 lines, one day, one store,
// five shop assistants, 1,000 goods in 2 colours x 5 sizes, one line in ten a return) and the cost
// recomputation over 1,000,000 purchase receipt lines, on each engine. Prints the mean times.
#include "approvalbench.h"

#include "tavro/database/accountdb.h"
#include "tavro/retail/costing.h"
#include "tavro/retail/retailclose.h"

#include <QCoreApplication>

using namespace tavro;
using namespace tavro::bench;

namespace {

constexpr int kSales = 10000;
constexpr int kLinesPerSale = 10;
constexpr int kGoods = 1000;
constexpr int kReceiptLines = 1000000;

void fillMasterData(Connection &c)
{
    c.execBatch(QStringLiteral(
        "INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S1', '01', '店仓');"
        "INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('C1', '01', '黑'), ('C2', '02', '白');"
        "INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES ('Z1', '01', 'S'), ('Z2', '02', 'M'), ('Z3', '03', 'L'), ('Z4', '04', 'XL'), "
        "('Z5', '05', 'XXL')"));
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                          "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions) "
                          "SELECT 'G' || CAST(i AS VARCHAR(10)), 'C' || CAST(i AS VARCHAR(10)), '商品', 10, 3 FROM n")
               .arg(kGoods));
}

// One day of open till sales: line l of sale s is goods (s*10+l) mod 1000, colour and size by l.
void fillSales(Connection &c, int round = 0)
{
    const QString prefix = QStringLiteral("'T%1-'").arg(round);
    Transaction t(c);
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                          "INSERT INTO QTSaleOrder (OrderNo, OrderDate, StoreNo, EmployeeNo, AdjustAmount, TotalFlag) "
                          "SELECT %2 || CAST(i AS VARCHAR(10)), '2026-12-10 10:00:00', 'S1', 'E' || CAST(i % 5 AS VARCHAR(2)), 0.1, 0 FROM n")
               .arg(kSales)
               .arg(prefix));
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                          "INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, Discount, Amount, CKAmount) "
                          "SELECT %4 || CAST(i / %2 + 1 AS VARCHAR(10)), i % %2 + 1, 'G' || CAST(i % %3 + 1 AS VARCHAR(10)), "
                          "CASE WHEN i % 2 = 0 THEN 'C1' ELSE 'C2' END, 'Z' || CAST(i % 5 + 1 AS VARCHAR(2)), "
                          "CASE WHEN i % 10 = 9 THEN -1 ELSE 1 END, 50, 100, CASE WHEN i % 10 = 9 THEN -50 ELSE 50 END, 10 FROM n")
               .arg(kSales * kLinesPerSale - 1)
               .arg(kLinesPerSale)
               .arg(kGoods)
               .arg(prefix));
    t.commit();
}

void fillReceipts(Connection &c)
{
    Transaction t(c);
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000) "
                          "INSERT INTO CKJHCheck (OrderNo, InOutTypeNo, CheckFlag) SELECT 'R' || CAST(i AS VARCHAR(10)), "
                          "CASE WHEN i % 10 = 0 THEN 2 ELSE 1 END, 1 FROM n"));
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                          "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, BuyAmount) "
                          "SELECT 'R' || CAST(i / 1000 + 1 AS VARCHAR(10)), i % 1000 + 1, 'G' || CAST(i % %2 + 1 AS VARCHAR(10)), 2, 20 + i % 7 FROM n")
               .arg(kReceiptLines - 1)
               .arg(kGoods));
    t.commit();
}

// Runs each round on a scratch database of the engine with its master data: prepare (untimed,
// given the round), then the timed step; prints the mean with what.
template <class Prepare, class Step>
void timeRounds(benchmark::State &state, const Engine &engine, const char *prefix, const QString &what, Prepare &&prepare, Step &&step)
{
    Connection c;
    const QString db = openScratchDatabase(c, engine, QString::fromLatin1(prefix));
    db::init();
    db::migrate(c);
    fillMasterData(c);
    double total = 0;
    int rounds = 0;
    for (auto _ : state) {
        prepare(c, rounds);
        settleLog(c, engine);
        const double ms = timed([&] { step(c); });
        state.SetIterationTime(ms / 1000);
        total += ms;
        ++rounds;
    }
    std::printf("%s: %s %.0f ms\n", engine.name, qPrintable(what), total / rounds);
    dropScratchDatabase(c, db);
}

void BM_DayClose(benchmark::State &state, const Engine &engine)
{
    retail::DayCloseOptions o;
    o.checkMan = QStringLiteral("张三");
    timeRounds(state, engine, "dayclose", QStringLiteral("day close of %1 till sale lines").arg(kSales * kLinesPerSale),
               [](Connection &c, int round) { fillSales(c, round); }, [&](Connection &c) { retail::RunRetailDayClose(c, o); });
}

void BM_CostRecomputation(benchmark::State &state, const Engine &engine)
{
    timeRounds(
        state, engine, "recost",
        QStringLiteral("cost recomputation over %1 receipt lines (and %2 sale lines)").arg(kReceiptLines).arg(kSales * kLinesPerSale),
        [](Connection &c, int round) {
            if (round > 0)
                return;
            fillReceipts(c);
            fillSales(c);
            c.exec(QStringLiteral("INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity) SELECT GoodsNo, 'S1', 5 FROM JBGoods"));
        },
        [](Connection &c) { retail::RecomputeCostPrices(c, {}); });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const Engine &e : engines()) {
        registerManual(std::string("DayClose/") + e.name, 2, [e](benchmark::State &state) { BM_DayClose(state, e); });
        registerManual(std::string("CostRecomputation/") + e.name, 2, [e](benchmark::State &state) { BM_CostRecomputation(state, e); });
    }
    return runBenchmarks(argc, argv);
}
