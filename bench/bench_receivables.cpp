// Opening the customer receipt's open-receivables list over 10,000 open warehouse sales documents
// of one client: the dialog's module SQL with its fixed condition and date range, read into the
// dataset the dialog's grid shows, on each engine.
#include "benchengines.h"

#include "tavro/database/accountdb.h"
#include "tavro/platform/dataset.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>

using namespace tavro;
using namespace tavro::bench;

namespace {

constexpr int kDocuments = 10000;

void BM_OpenReceivables(benchmark::State &state, Engine engine)
{
    Connection c;
    const QString db = openScratchDatabase(c, engine, QStringLiteral("receivables"));
    db::init();
    db::migrate(c);
    db::loadModuleStore(c);
    // The one client and the one store that the inserted documents name; the fixed condition below
    // selects by the same client number.
    c.exec(QStringLiteral("INSERT INTO JBClient (ClientNo, ClientCode, ClientName) VALUES ('KH1', 'KH1', '客户')"));
    c.exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('ST1', '01', '仓库')"));
    {
        // One commit for all the inserts instead of one for each document.
        Transaction t(c);
        Connection::Statement st(c, QStringLiteral("INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, Amount, PayAmount, "
                                                   "AdjustAmount, CheckFlag, CheckMan, Operator) VALUES (?, ?, 'KH1', 'ST1', 1, ?, ?, 0, 1, 'x', 'x')"));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 10:00:00"));
        // Document 7 becomes XC00000007 with amount 107 and 10 paid. Amounts run from 100 to 149
        // and payments are 0, 10 or 20, so no document is fully paid.
        for (int i = 1; i <= kDocuments; ++i)
            st.exec(Params{QStringLiteral("XC%1").arg(i, 8, 10, QLatin1Char('0')), today, 100.0 + i % 50, double(i % 3 * 10)});
        t.commit();
    }
    // The statistics of a set in use, as the server's own upkeep keeps them.
    c.exec(QStringLiteral("ANALYZE"));
    // Read once, outside the timed part; its %s is the place for the condition.
    const QString sql = c.scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLSelectReciveDetail'")).toString();
    // ABS on both sides lets negative documents count as open too: -100 with -20 paid gives 100 >
    // 20. COALESCE keeps NULL flags and amounts from dropping a row. The two question marks take
    // the first and the last day, in that order.
    const QString where = QStringLiteral(" CheckFlag=1  And COALESCE(RedFlag,0)<>1 and COALESCE(HasRed,0)<>1 "
                                         "And ABS(COALESCE(NeedPayAmount,0))>ABS(COALESCE(PayAmount,0)+COALESCE(AdjustAmount,0)) "
                                         "And ClientNo= 'KH1' And DayDiff(OrderDate,?)<=0 and DayDiff(OrderDate,?)>=0 ");
    // A range from 15 days back up to today, both ends included, which takes in the documents
    // dated today.
    const QDate today = QDate::currentDate();
    const Params dates{today.addDays(-15).toString(QStringLiteral("yyyy-MM-dd")), today.toString(QStringLiteral("yyyy-MM-dd"))};
    double total = 0;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // replace() changes the string it is called on, so each pass works on a copy and sql keeps
        // its %s. The clock covers this replacement, the query and the filling of the dataset.
        const Dataset d = c.query(QString(sql).replace(QStringLiteral("%s"), where), dates);
        rows = d.rowCount();
        const double ms = timer.nsecsElapsed() / 1e6;
        total += ms;
        // The benchmark library expects seconds here, while ms and total are in milliseconds.
        state.SetIterationTime(ms / 1000.0);
    }
    // The time printed is the mean over the iterations; the row count is that of the last one.
    std::printf("%s: open receivables over %d documents: %d rows in %.1f ms\n", engine.name, kDocuments, rows,
                total / double(state.iterations()));
    state.counters["rows"] = rows;
    dropScratchDatabase(c, db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const Engine &e : engines())
        registerManual(std::string("OpenReceivables/") + e.name, 10, [e](benchmark::State &state) { BM_OpenReceivables(state, e); });
    return runBenchmarks(argc, argv);
}
