// The retail day close of 100,000 till sale lines (10,000 sales of 10 lines, one day, one store,
// five shop assistants, 1,000 goods in 2 colours x 5 sizes, one line in ten a return) and the cost
// recomputation over 1,000,000 purchase receipt lines, on each engine, beside hand-written set-based
// SQL doing the close's writes. Prints the mean times.
#include "approvalbench.h"

#include "tavro/database/accountdb.h"
#include "tavro/retail/costing.h"
#include "tavro/retail/retailclose.h"

#include <QCoreApplication>

using namespace tavro;
using namespace tavro::bench;

namespace {

// The sizes fix the data below: 10,000 x 10 gives 100,000 sale lines, and kGoods spreads them so
// that each goods is on 100 lines. fillSales tests returns with a literal 10, so another
// kLinesPerSale moves them to other places in a sale.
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
    // The round is part of the order number (T0-1, T1-1), because the sales of earlier rounds stay
    // in the tables and a repeated number would join two rounds' lines to one sale.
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

// The writes of the day close done by hand: the fewest set-based statements that mark the sales,
// write the deliveries, their lines and colour x size rows, move the stock, write the receipts,
// raise the retail account and close the sales. Numbers are made from the group's row number; no
// check of negative stock. The measure the close is held to.
void handDayClose(Connection &c, int round)
{
    const QString open = QStringLiteral("COALESCE(b.TotalFlag,0)=0 AND b.Memo='1'");
    // 1 is a sale, 0 a return, and a quantity of 0 counts as a sale. As a grouping key it splits a
    // till sale with both kinds of line over two groups.
    const QString sign = QStringLiteral("CASE WHEN a.Quantity>=0 THEN 1 ELSE 0 END");
    const QString day = QStringLiteral("SUBSTR(CAST(b.OrderDate AS VARCHAR(30)),1,10)");
    const QString qty = QStringLiteral("CASE WHEN a.Quantity>=0 THEN a.Quantity ELSE -a.Quantity END");
    // Together with qty it moves the direction of a return into Sign: a line of -1 piece and -50
    // is staged as 1 piece and 50.
    const QString pm = QStringLiteral("CASE WHEN a.Quantity>=0 THEN 1 ELSE -1 END");
    // Gives numbers such as HD0-6. The marker is filled at each use, HD for deliveries and HR for
    // receipts, so both papers of a group end in the same number.
    const QString no = QStringLiteral("'%1-' || CAST(g.GroupID AS VARCHAR(10))");
    Transaction t(c);
    // Temporary tables live as long as the connection, which all rounds share, so without the
    // drops the second round could not create them.
    for (const char *table : {"hdCS", "hdLine", "hdGroup"})
        c.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
    // Marks open sales whose Memo is empty; one whose Memo already holds other text stays out of
    // this close.
    c.exec(QStringLiteral("UPDATE QTSaleOrder SET Memo='1' WHERE COALESCE(TotalFlag,0)=0 AND COALESCE(Memo,'')=''"));
    // One row per goods, price, discount and memo within a sign, day, store and employee. The 100
    // lines of G10 become one row with Sign 0, Quantity 100 and Amount 5,000. The row number
    // orders by the remaining grouping keys, so SerialNo is unique within a delivery. A missing
    // Memo becomes '', since NULL would never match when hdCS is joined to hdLine.
    c.exec(QStringLiteral("CREATE TEMP TABLE hdLine AS SELECT x.*, ROW_NUMBER() OVER (PARTITION BY Sign, Day, StoreNo, EmployeeNo "
                          "ORDER BY GoodsNo, Price, Discount, Memo) AS SerialNo FROM (SELECT %1 AS Sign, %2 AS Day, b.StoreNo, b.EmployeeNo, "
                          "a.GoodsNo, a.Price, a.Discount, COALESCE(a.Memo,'') AS Memo, SUM(%3) AS Quantity, SUM(%4*a.Amount) AS Amount, "
                          "SUM(%4*a.CKAmount) AS CKAmount FROM QTSaleOrderDetail a JOIN QTSaleOrder b ON b.OrderNo=a.OrderNo WHERE %5 "
                          "GROUP BY %1, %2, b.StoreNo, b.EmployeeNo, a.GoodsNo, a.Price, a.Discount, COALESCE(a.Memo,'')) x")
               .arg(sign, day, qty, pm, open));
    // Summed from hdLine, so a delivery's Amount equals the total of its lines. Sales sort first:
    // groups 1 to 5 are sales of 180 goods x 100 pieces x 50 = 900,000 each, groups 6 to 10
    // returns of 20 x 100 x 50 = 100,000 each.
    c.exec(QStringLiteral("CREATE TEMP TABLE hdGroup AS SELECT ROW_NUMBER() OVER (ORDER BY Sign DESC, Day, StoreNo, EmployeeNo) AS GroupID, "
                          "Sign, Day, StoreNo, EmployeeNo, SUM(Amount) AS Amount, SUM(CKAmount) AS CKAmount FROM hdLine "
                          "GROUP BY Sign, Day, StoreNo, EmployeeNo"));
    // The same sale lines split further by colour and size. The other keys must stay those of
    // hdLine, or a row would match no line or several when it is joined back for its SerialNo.
    c.exec(QStringLiteral("CREATE TEMP TABLE hdCS AS SELECT %1 AS Sign, %2 AS Day, b.StoreNo, b.EmployeeNo, a.GoodsNo, a.Price, a.Discount, "
                          "COALESCE(a.Memo,'') AS Memo, a.ColorNo, a.SizeNo, SUM(%3) AS Quantity FROM QTSaleOrderDetail a "
                          "JOIN QTSaleOrder b ON b.OrderNo=a.OrderNo WHERE %4 "
                          "GROUP BY %1, %2, b.StoreNo, b.EmployeeNo, a.GoodsNo, a.Price, a.Discount, COALESCE(a.Memo,''), a.ColorNo, a.SizeNo")
               .arg(sign, day, qty, open));
    const QString lineOfGroup = QStringLiteral("JOIN hdGroup g ON g.Sign=l.Sign AND g.Day=l.Day AND g.StoreNo=l.StoreNo AND g.EmployeeNo=l.EmployeeNo");
    c.exec(QStringLiteral("INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, BillOrderNo, CollateType, EmployeeNo, "
                          "Operator, PayAmount, Amount, AdjustAmount, CKAmount, PatchAmount, CheckFlag, CheckDate, CheckMan, RePayType, Memo) "
                          "SELECT %1, CAST(g.Day AS DATE), '0', g.StoreNo, CASE g.Sign WHEN 1 THEN 1 ELSE 2 END, '', 1, g.EmployeeNo, '零售收银员', "
                          "g.Amount, g.Amount, 0, g.CKAmount, 0, 1, GetDate(), '张三', '003', '日结' FROM hdGroup g")
               .arg(no.arg(QStringLiteral("HD%1").arg(round))));
    // The cost comes from the goods row, not from the till line: 100 pieces at 10 make a CKAmount
    // of 1,000. The left join keeps a line whose goods row is missing, at cost 0.
    c.exec(QStringLiteral("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, DisCount, SaleAmount, TaxAmount, Amount, "
                          "CKPrice, CKAmount, PatchPrice, PatchAmount, UnitRate, RelatedOrderNo, OrderSerialNo, Memo) "
                          "SELECT %1, l.SerialNo, l.GoodsNo, l.Quantity, l.Price, l.Discount, l.Amount, 0, l.Amount, COALESCE(j.CostPrice,0), "
                          "l.Quantity*COALESCE(j.CostPrice,0), 0, 0, 1, '', l.SerialNo, l.Memo FROM hdLine l %2 "
                          "LEFT JOIN JBGoods j ON j.GoodsNo=l.GoodsNo")
               .arg(no.arg(QStringLiteral("HD%1").arg(round)), lineOfGroup));
    c.exec(QStringLiteral("INSERT INTO CKXSCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) SELECT %1, l.SerialNo, s.ColorNo, s.SizeNo, "
                          "s.Quantity FROM hdCS s JOIN hdLine l ON l.Sign=s.Sign AND l.Day=s.Day AND l.StoreNo=s.StoreNo AND "
                          "l.EmployeeNo=s.EmployeeNo AND l.GoodsNo=s.GoodsNo AND l.Price=s.Price AND l.Discount=s.Discount AND l.Memo=s.Memo %2")
               .arg(no.arg(QStringLiteral("HD%1").arg(round)), lineOfGroup));
    // Stock: missing rows first, then relative moves (sales out, returns in).
    c.exec(QStringLiteral("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) SELECT DISTINCT s.GoodsNo, s.StoreNo, "
                          "s.ColorNo, s.SizeNo, 0 FROM hdCS s WHERE NOT EXISTS (SELECT 1 FROM CKCurrStoreCS k WHERE k.GoodsNo=s.GoodsNo AND "
                          "k.StoreNo=s.StoreNo AND k.ColorNo=s.ColorNo AND k.SizeNo=s.SizeNo)"));
    // In the first round G1 goes from 0 to -100 and G10, a return, from 0 to 100. The EXISTS
    // condition is needed: for stock the day did not touch, SUM gives NULL, and the subtraction
    // would turn the quantity into NULL.
    c.exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=Quantity-(SELECT SUM(CASE s.Sign WHEN 1 THEN s.Quantity ELSE -s.Quantity END) "
                          "FROM hdCS s WHERE s.GoodsNo=CKCurrStoreCS.GoodsNo AND s.StoreNo=CKCurrStoreCS.StoreNo AND s.ColorNo=CKCurrStoreCS.ColorNo "
                          "AND s.SizeNo=CKCurrStoreCS.SizeNo) WHERE EXISTS (SELECT 1 FROM hdCS s WHERE s.GoodsNo=CKCurrStoreCS.GoodsNo AND "
                          "s.StoreNo=CKCurrStoreCS.StoreNo AND s.ColorNo=CKCurrStoreCS.ColorNo AND s.SizeNo=CKCurrStoreCS.SizeNo)"));
    c.exec(QStringLiteral("INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity) SELECT DISTINCT l.GoodsNo, l.StoreNo, 0 FROM hdLine l "
                          "WHERE NOT EXISTS (SELECT 1 FROM CKCurrStore k WHERE k.GoodsNo=l.GoodsNo AND k.StoreNo=l.StoreNo)"));
    c.exec(QStringLiteral("UPDATE CKCurrStore SET Quantity=Quantity-(SELECT SUM(CASE l.Sign WHEN 1 THEN l.Quantity ELSE -l.Quantity END) "
                          "FROM hdLine l WHERE l.GoodsNo=CKCurrStore.GoodsNo AND l.StoreNo=CKCurrStore.StoreNo) WHERE EXISTS "
                          "(SELECT 1 FROM hdLine l WHERE l.GoodsNo=CKCurrStore.GoodsNo AND l.StoreNo=CKCurrStore.StoreNo)"));
    // The receipt of a return carries a negative amount, -100,000 for each return group here,
    // while its delivery keeps the amount positive.
    c.exec(QStringLiteral("INSERT INTO XSReceive (OrderNo, OrderDate, ClientNo, EmployeeNo, Operator, PayType, RePayType, CheckFlag, CheckMan, "
                          "CheckDate, LastAmount, Amount, AdjustAmount, RecordCount, Memo) SELECT %1, CAST(g.Day AS DATE), '0', g.EmployeeNo, "
                          "'零售收银员', 1, '003', 1, '张三', GetDate(), 0, CASE g.Sign WHEN 1 THEN g.Amount ELSE -g.Amount END, 0, 1, '日结' "
                          "FROM hdGroup g")
               .arg(no.arg(QStringLiteral("HR%1").arg(round))));
    // PayOrderNo is built from the same GroupID as the delivery, so HR0-6 settles HD0-6.
    c.exec(QStringLiteral("INSERT INTO XSReceiveDetail (OrderNo, SerialNo, PayOrderNo, NowCollated, Adjust, Amount, Memo) SELECT %1, 1, %2, "
                          "CASE g.Sign WHEN 1 THEN ABS(g.Amount) ELSE -ABS(g.Amount) END, 0, CASE g.Sign WHEN 1 THEN ABS(g.Amount) "
                          "ELSE -ABS(g.Amount) END, '' FROM hdGroup g")
               .arg(no.arg(QStringLiteral("HR%1").arg(round)), no.arg(QStringLiteral("HD%1").arg(round))));
    // Inside the subquery Amount is the column of hdGroup, outside it the account's own. Each
    // round adds 5 x 900,000 - 5 x 100,000 = 4,000,000. With no row for subject 003 the statement
    // changes nothing and reports no error, so the row has to exist beforehand.
    c.exec(QStringLiteral("UPDATE JBAccountDetail SET Amount=COALESCE(Amount,0)+(SELECT COALESCE(SUM(CASE Sign WHEN 1 THEN Amount ELSE -Amount END),0) "
                          "FROM hdGroup) WHERE AccSubjectNo='003'"));
    // Closes just the marked sales and clears the mark, so the next round stages only its own new
    // sales.
    c.exec(QStringLiteral("UPDATE QTSaleOrder SET TotalFlag=1, Memo='' WHERE COALESCE(TotalFlag,0)=0 AND Memo='1'"));
    t.commit();
}

// Runs each round on a scratch database of the engine with its master data: prepare (untimed,
// given the round), then the timed step; prints the mean with what.
template <class Prepare, class Step>
void timeRounds(benchmark::State &state, const Engine &engine, const char *prefix, const QString &what, Prepare &&prepare, Step &&step)
{
    // One connection and one database serve all rounds, so a later round works on tables that
    // still hold the rows of the earlier ones.
    Connection c;
    const QString db = openScratchDatabase(c, engine, QString::fromLatin1(prefix));
    db::init();
    db::migrate(c);
    fillMasterData(c);
    double total = 0;
    int rounds = 0;
    for (auto _ : state) {
        // The load and settleLog both finish before the timer starts; only step is inside the
        // measured span.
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

void BM_DayCloseHandSql(benchmark::State &state, const Engine &engine)
{
    // The step is given only the connection, so prepare leaves the round here for handDayClose,
    // whose order numbers would otherwise repeat in the second round.
    int round = 0;
    timeRounds(state, engine, "dayclosehand", QStringLiteral("hand-written set-based close of %1 till sale lines").arg(kSales * kLinesPerSale),
               [&](Connection &c, int r) {
                   round = r;
                   // handDayClose updates account 003 but never creates it. The row is added once,
                   // since later rounds go on raising the same balance.
                   if (r == 0)
                       c.exec(QStringLiteral("INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, TypeNo) "
                                             "VALUES ('003','003','零售帐户','21120015')"));
                   fillSales(c, r);
               },
               [&](Connection &c) { handDayClose(c, round); });
}

void BM_CostRecomputation(benchmark::State &state, const Engine &engine)
{
    timeRounds(
        state, engine, "recost",
        QStringLiteral("cost recomputation over %1 receipt lines (and %2 sale lines)").arg(kReceiptLines).arg(kSales * kLinesPerSale),
        [](Connection &c, int round) {
            // Later rounds run the recomputation again over the rows already there, so the million
            // receipt lines are loaded once.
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
    // The lambdas copy e because they run inside runBenchmarks, after this loop and its reference
    // have ended.
    for (const Engine &e : engines()) {
        registerManual(std::string("DayClose/") + e.name, 2, [e](benchmark::State &state) { BM_DayClose(state, e); });
        registerManual(std::string("DayCloseHandSql/") + e.name, 2, [e](benchmark::State &state) { BM_DayCloseHandSql(state, e); });
        registerManual(std::string("CostRecomputation/") + e.name, 2, [e](benchmark::State &state) { BM_CostRecomputation(state, e); });
    }
    return runBenchmarks(argc, argv);
}
