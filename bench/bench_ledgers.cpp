// The stock movement ledger and the stock total of one goods (and the total of all) among
// 2,000,000 approved receipt lines, and the receivable ledger and its total over 10,000 clients:
// the shipped parameterised texts, read with the parameters their windows bind, on each engine.
#include "benchengines.h"

#include "tavro/database/accountdb.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>

using namespace tavro;
using namespace tavro::bench;

namespace {

// These sizes fix the shape of the data: 2,000,000 / 100 gives 20,000 documents, and 2,000,000 /
// 10,000 gives 200 lines of each goods. The labels passed to timeReads spell the line and goods
// counts out as text, so a change here has to be made there too.
constexpr int kLines = 2000000;
constexpr int kLinesPerDocument = 100;
constexpr int kGoods = 10000;
constexpr int kClients = 10000;

// Fetches the statement text stored under key in XTSqlData, so the bench times the text held in
// the account set and not a copy of its own. Callers run db::loadModuleStore before asking for
// one.
QString moduleText(Connection &c, const char *key)
{
    return c.scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{QString::fromLatin1(key)}).toString();
}

// Reads text with params once per iteration and reports the mean time.
void timeReads(benchmark::State &state, Connection &c, const QString &text, const NamedParams &params, const char *what, const char *engine)
{
    double total = 0;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The row count is read before the clock is, so the measured span covers both running the
        // query and having its result as a Dataset.
        const Dataset d = c.query(text, params);
        rows = d.rowCount();
        const double ms = timer.nsecsElapsed() / 1e6;
        total += ms;
        // The benchmark library takes manual times in seconds, hence the division; total stays in
        // milliseconds for the printed mean.
        state.SetIterationTime(ms / 1000.0);
    }
    std::printf("%s: %s: %d rows in %.1f ms\n", engine, what, rows, total / double(state.iterations()));
    state.counters["rows"] = rows;
}

// EndDate is midnight after the last day, so documents dated during that day still lie before it.
// With to = 10 March it is 11 March 00:00, and a receipt of 10 March 10:00 falls inside the
// period.
NamedParams period(const QDate &from, const QDate &to)
{
    return {{QStringLiteral("BeginDate"), QDateTime(from, QTime(0, 0))}, {QStringLiteral("EndDate"), QDateTime(to.addDays(1), QTime(0, 0))}};
}

// What is read from the 2,000,000 lines: the ledger of one goods, or the stock total of one goods
// or of every goods.
enum class StockRead { LedgerOfOne, TotalOfOne, TotalOfAll };

// Builds a scratch account set, fills it, times one kind of read and drops the set again. Only the
// reads inside timeReads count towards the result; the loading is repeated on every call but never
// timed.
void BM_StockLedger(benchmark::State &state, Engine engine, StockRead read)
{
    Connection c;
    const QString db = openScratchDatabase(c, engine, QStringLiteral("stockledger"));
    db::init();
    db::migrate(c);
    db::loadModuleStore(c);
    const QDate today = QDate::currentDate();
    {
        // One transaction spans all the bulk inserts, so they are committed together instead of
        // one by one, and the reads start only after the commit.
        Transaction t(c);
        c.exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('ST1', '01', '仓库')"));
        c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < ?) "
                              "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName) SELECT 'G' || i, 'SP' || i, '商品' || i FROM n"),
               Params{kGoods});
        c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < ?) "
                              "INSERT INTO CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, CheckFlag) "
                              "SELECT 'JR' || i, ?, 'S1', 'ST1', 1, 1 FROM n"),
               Params{kLines / kLinesPerDocument, QDateTime(today, QTime(10, 0))});
        // Line l of document d holds goods (d * 100 + l) mod 10,000: 200 lines of each goods.
        c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i < ?) "
                              "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) "
                              "SELECT 'JR' || (i / ? + 1), i % ? + 1, 'G' || (i % ? + 1), 1, 10 FROM n"),
               Params{kLines - 1, kLinesPerDocument, kLinesPerDocument, kGoods});
        t.commit();
    }
    // Refreshed after the commit and before the timing, so the engine plans the reads with
    // statistics of the filled tables, not of the empty ones.
    c.driver().refreshStatistics(c, {QStringLiteral("JBGoods"), QStringLiteral("CKJHCheck"), QStringLiteral("CKJHCheckDetail")});
    NamedParams params = period(today.addDays(-30), today);
    for (const char *empty : {"GoodsTypeCode", "GoodsTypeName", "GoodsName", "DepartmentName", "EmployeeName", "BrandNAme", "StoreName"})
        params.insert(QString::fromLatin1(empty), QString());
    // SP4321 is the code of goods G4321, one of the generated ones. The two totals run the same
    // stored text and differ in this parameter alone.
    params.insert(QStringLiteral("GoodsCode"), read == StockRead::TotalOfAll ? QString() : QStringLiteral("SP4321"));
    params.insert(QStringLiteral("ShowExecute"), QStringLiteral("0"));
    switch (read) {
    case StockRead::LedgerOfOne:
        timeReads(state, c, moduleText(c, "SQLQryCKDetail"), params, "stock movement ledger of one goods in 2,000,000 lines", engine.name);
        break;
    case StockRead::TotalOfOne:
        timeReads(state, c, moduleText(c, "SQLQryCKTotal"), params, "stock total of one goods in 2,000,000 lines", engine.name);
        break;
    case StockRead::TotalOfAll:
        timeReads(state, c, moduleText(c, "SQLQryCKTotal"), params, "stock total of 10,000 goods in 2,000,000 lines", engine.name);
        break;
    }
    dropScratchDatabase(c, db);
}

// The ledger and the total run on the same data; key selects the stored text and also serves as
// the label in the printout. Each client has 1,000 delivered before the period, 500 + 250 in it
// and 300 received, which leaves 1,450 outstanding.
void BM_ReceivableLedger(benchmark::State &state, Engine engine, const char *key)
{
    Connection c;
    const QString db = openScratchDatabase(c, engine, QStringLiteral("recledger"));
    db::init();
    db::migrate(c);
    db::loadModuleStore(c);
    const QDate today = QDate::currentDate();
    {
        // The three delivery passes count through the same 10,000 clients, and their prefixes keep
        // the order numbers apart: client C7 gets A7, B7 and C7.
        Transaction t(c);
        c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < ?) "
                              "INSERT INTO JBClient (ClientNo, ClientCode, ClientName) SELECT 'C' || i, 'KH' || i, '客户' || i FROM n"),
               Params{kClients});
        // Per client: a delivery before the period, two in it and a receipt in it.
        for (const auto &[prefix, days, amount] : {std::tuple{"A", -40, 1000.0}, std::tuple{"B", -3, 500.0}, std::tuple{"C", -1, 250.0}})
            c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < ?) "
                                  "INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, InOutTypeNo, Amount, CheckFlag) "
                                  "SELECT ? || i, ?, 'C' || i, 1, ?, 1 FROM n"),
                   Params{kClients, QString::fromLatin1(prefix), QDateTime(today.addDays(days), QTime(10, 0)), amount});
        // One receipt per client, dated today at 09:00. It counts as inside the period because
        // period() ends at the following midnight.
        c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < ?) "
                              "INSERT INTO XSReceive (OrderNo, OrderDate, ClientNo, PayType, Amount, AdjustAmount, CheckFlag) "
                              "SELECT 'SK' || i, ?, 'C' || i, 1, 300, 0, 1 FROM n"),
               Params{kClients, QDateTime(today, QTime(9, 0))});
        t.commit();
    }
    c.driver().refreshStatistics(c, {QStringLiteral("JBClient"), QStringLiteral("CKXSCheck"), QStringLiteral("XSReceive")});
    // Starting 30 days back puts the delivery of 40 days ago before the period and those of 3 days
    // and 1 day ago inside it, so the texts have earlier amounts to deal with as well as current
    // ones.
    NamedParams params = period(today.addDays(-30), today);
    params.insert(QStringLiteral("ClientCode"), QString());
    params.insert(QStringLiteral("ClientName"), QString());
    timeReads(state, c, moduleText(c, key), params, key, engine.name);
    dropScratchDatabase(c, db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const Engine &e : engines()) {
        // The lambdas hold their own copy of the engine, so they do not depend on the loop
        // variable when they are called after the loop has ended.
        registerManual(std::string("StockLedger/") + e.name, 5, [e](benchmark::State &state) { BM_StockLedger(state, e, StockRead::LedgerOfOne); });
        registerManual(std::string("ReceivableLedger/") + e.name, 5,
                       [e](benchmark::State &state) { BM_ReceivableLedger(state, e, "SQLQryRecDetail"); });
        registerManual(std::string("ReceivableTotal/") + e.name, 5,
                       [e](benchmark::State &state) { BM_ReceivableLedger(state, e, "SQLQryRecTotal"); });
    }
    // The totals are registered in a second loop, after the ledgers of all engines. Each
    // registration loads its own 2,000,000 lines, because BM_StockLedger creates and drops its
    // account set on every call.
    for (const Engine &e : engines()) {
        registerManual(std::string("StockTotalOfOneGoods/") + e.name, 5,
                       [e](benchmark::State &state) { BM_StockLedger(state, e, StockRead::TotalOfOne); });
        registerManual(std::string("StockTotalOfAllGoods/") + e.name, 3,
                       [e](benchmark::State &state) { BM_StockLedger(state, e, StockRead::TotalOfAll); });
    }
    return runBenchmarks(argc, argv);
}
