// A whole-store count of a store holding 10,000 goods x 10 colour x size cells (100,000 cells): loading the
// count sheet from the store's stock, saving it, opening it saved, and approving and un-approving it (the
// count entries summed in, the differences posted; at un-approval posted back and the summary taken back)
// through the document engine and through hand-written set-based SQL doing the same writes, on each engine.
// Prints the median times of the rounds and the ratios.
#include "approvalbench.h"
#include "generator/accountgen.h"

#include "tavro/database/accountdb.h"
#include "tavro/documents/stockkinds.h"

using namespace tavro;
using namespace tavro::bench;

namespace {

// Every goods has 2 colours x 5 sizes, so this gives 100,000 cell rows in a count sheet and as
// many again in its count entry.
constexpr int kGoods = 10000;

// Goods G1..G10000 in 2 colours x 5 sizes, 5 of each cell (50 of each goods) in store S1.
void fillStore(Connection &c)
{
    c.execBatch(QStringLiteral(
        "INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S1', '01', '总仓');"
        "INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('C1', '01', '黑'), ('C2', '02', '白');"
        "INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES ('Z1', '01', 'S'), ('Z2', '02', 'M'), ('Z3', '03', 'L'), ('Z4', '04', 'XL'), "
        "('Z5', '05', 'XXL')"));
    // The recursive query counts i from 1 up to kGoods, so all goods come from one statement: G1
    // with code C1 up to G10000 with code C10000.
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                          "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions) "
                          "SELECT 'G' || CAST(i AS VARCHAR(10)), 'C' || CAST(i AS VARCHAR(10)), '商品', 10, 3 FROM n")
               .arg(kGoods));
    // The cross join would pair every goods with every colour and size in the tables; the two IN
    // lists hold it to the 2 x 5 rows inserted above, whatever else the migrated database
    // contains. Without them a goods could get more than 10 cells, and the fixed 45 pieces a goods
    // in countWithEntry would no longer match its cells.
    c.exec(QStringLiteral("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) SELECT g.GoodsNo, 'S1', k.ColorNo, z.SizeNo, 5 "
                          "FROM JBGoods g CROSS JOIN JBColor k CROSS JOIN JBSize z WHERE k.ColorNo IN ('C1','C2') "
                          "AND z.SizeNo IN ('Z1','Z2','Z3','Z4','Z5')"));
    // The stock by goods is summed from the cells just written, so the two stock tables agree: 10
    // cells x 5 pieces = 50. It has to follow the cell insert.
    c.exec(QStringLiteral("INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity) SELECT GoodsNo, 'S1', SUM(Quantity) FROM CKCurrStoreCS GROUP BY GoodsNo"));
}

// A saved whole-store count of S1 with one approved count entry: every goods counted 4 in each
// cell of colour C1 and 5 in C2 (one less per C1 cell than the book).
QString countWithEntry(const documents::Session &s, double *loadMs, double *saveMs)
{
    // The two times are added to what the caller holds, not set, so one pair of totals can run
    // through many calls.
    Connection &c = s.db();
    documents::Document w(s, documents::wholeCheckKind());
    w.newDocument();
    // The store goes into the header and is posted before the lines are loaded, because
    // LoadWholeCheckLines is handed nothing but the document.
    w.header().setValue(QStringLiteral("StoreNo"), QStringLiteral("S1"));
    w.header().post();
    *loadMs += timed([&] { documents::LoadWholeCheckLines(w); });
    *saveMs += timed([&] { w.save(); });
    const QString no = w.number();
    // The entry's number is the count's own number plus E, so each count gets an entry number of
    // its own; WholeOrderNo is what ties the entry to the count.
    const QString entry = no + QStringLiteral("E");
    c.exec(QStringLiteral("INSERT INTO CKSaveCheck (OrderNo, OrderDate, WholeOrderNo, StoreNo, CheckFlag, CheckMan) VALUES (?, GetDate(), ?, 'S1', 1, '张三')"),
           Params{entry, no});
    // 45 is the sum of the cells written next: 5 sizes x 4 pieces in C1 plus 5 sizes x 5 pieces in
    // C2. Change one and the other must change too, since the approval sums goods and cells
    // separately.
    c.exec(QStringLiteral("INSERT INTO CKSaveCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity) SELECT ?, SerialNo, GoodsNo, 45 FROM CKWholeCheckDetail "
                          "WHERE OrderNo=?"),
           Params{entry, no});
    // SerialNo is copied from the sheet in both inserts, so the entry's cells still belong to the
    // right goods line.
    c.exec(QStringLiteral("INSERT INTO CKSaveCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) SELECT ?, SerialNo, ColorNo, SizeNo, "
                          "CASE WHEN ColorNo='C1' THEN 4 ELSE 5 END FROM CKWholeCheckDetailCS WHERE OrderNo=?"),
           Params{entry, no});
    return no;
}

// The same writes as the engine's approval, by hand: counts summed in, differences, stock.
void handApprove(Connection &c, const QString &no)
{
    Transaction t(c);
    const NamedParams p{{QStringLiteral("no"), no}};
    // This adds up the lines of all entries that name this count, goods by goods. COALESCE turns
    // the NULL of a goods without any entry line into 0 counted.
    c.exec(QStringLiteral("UPDATE CKWholeCheckDetail SET RealQuantity=COALESCE((SELECT SUM(d.Quantity) FROM CKSaveCheckDetail d JOIN CKSaveCheck h "
                          "ON h.OrderNo=d.OrderNo WHERE h.WholeOrderNo=:no AND d.GoodsNo=CKWholeCheckDetail.GoodsNo),0) WHERE OrderNo=:no"),
           p);
    // Entry cells carry only a line number, so each is led through its entry line to a goods and
    // from there to the sheet's line of that goods. The serial numbers of entry and sheet
    // therefore need not agree. The grouping leaves one row per sheet cell, which the update needs
    // to have a single value to set.
    c.exec(QStringLiteral("UPDATE CKWholeCheckDetailCS SET RealQuantity=COALESCE(x.Q,0) FROM (SELECT w.SerialNo, k.ColorNo, k.SizeNo, SUM(k.Quantity) AS Q "
                          "FROM CKSaveCheckDetailCS k JOIN CKSaveCheckDetail d ON d.OrderNo=k.OrderNo AND d.SerialNo=k.SerialNo "
                          "JOIN CKSaveCheck h ON h.OrderNo=d.OrderNo JOIN CKWholeCheckDetail w ON w.OrderNo=:no AND w.GoodsNo=d.GoodsNo "
                          "WHERE h.WholeOrderNo=:no GROUP BY w.SerialNo, k.ColorNo, k.SizeNo) x WHERE CKWholeCheckDetailCS.OrderNo=:no "
                          "AND CKWholeCheckDetailCS.SerialNo=x.SerialNo AND CKWholeCheckDetailCS.ColorNo=x.ColorNo AND CKWholeCheckDetailCS.SizeNo=x.SizeNo"),
           p);
    // The difference is counted less book, so it can only be worked out after both RealQuantity
    // updates. For a C1 cell it is 4 - 5 = -1, for a C2 cell 0, and for the whole goods 45 - 50 =
    // -5.
    c.exec(QStringLiteral("UPDATE CKWholeCheckDetailCS SET Quantity=RealQuantity-AccountQuantity WHERE OrderNo=:no"), p);
    c.exec(QStringLiteral("UPDATE CKWholeCheckDetail SET Quantity=RealQuantity-AccountQuantity, CKAmount=CKPrice*(RealQuantity-AccountQuantity) "
                          "WHERE OrderNo=:no"),
           p);
    // Stock moves by the difference and is not set to the count: a C1 cell goes from 5 to 4. Two
    // approved counts of the same store therefore add up, and each can be taken back on its own.
    c.exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=CKCurrStoreCS.Quantity+x.Q FROM (SELECT d.GoodsNo, k.ColorNo, k.SizeNo, k.Quantity AS Q "
                          "FROM CKWholeCheckDetailCS k JOIN CKWholeCheckDetail d ON d.OrderNo=k.OrderNo AND d.SerialNo=k.SerialNo "
                          "WHERE k.OrderNo=:no) x WHERE CKCurrStoreCS.StoreNo='S1' AND CKCurrStoreCS.GoodsNo=x.GoodsNo "
                          "AND CKCurrStoreCS.ColorNo=x.ColorNo AND CKCurrStoreCS.SizeNo=x.SizeNo"),
           p);
    // The goods' stock takes the sum of its cell differences, here 5 x -1 = -5, which brings 50 to
    // 45 and keeps it equal to the sum of the cells.
    c.exec(QStringLiteral("UPDATE CKCurrStore SET Quantity=CKCurrStore.Quantity+x.Q FROM (SELECT d.GoodsNo, SUM(k.Quantity) AS Q FROM CKWholeCheckDetailCS k "
                          "JOIN CKWholeCheckDetail d ON d.OrderNo=k.OrderNo AND d.SerialNo=k.SerialNo WHERE k.OrderNo=:no GROUP BY d.GoodsNo) x "
                          "WHERE CKCurrStore.StoreNo='S1' AND CKCurrStore.GoodsNo=x.GoodsNo"),
           p);
    c.exec(QStringLiteral("UPDATE CKWholeCheck SET CheckFlag=1, CheckMan='张三', CheckDate=GetDate() WHERE OrderNo=:no"), p);
    t.commit();
}

// Takes back handApprove for the same count in one transaction. The stock updates read the
// differences stored in the sheet, so they must run before the sheet is reset. After the reset a
// C1 cell would hold -5 instead of -1, and subtracting that would raise its stock from 4 to 9
// instead of back to 5.
void handUnapprove(Connection &c, const QString &no)
{
    Transaction t(c);
    const NamedParams p{{QStringLiteral("no"), no}};
    c.exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=CKCurrStoreCS.Quantity-x.Q FROM (SELECT d.GoodsNo, k.ColorNo, k.SizeNo, k.Quantity AS Q "
                          "FROM CKWholeCheckDetailCS k JOIN CKWholeCheckDetail d ON d.OrderNo=k.OrderNo AND d.SerialNo=k.SerialNo "
                          "WHERE k.OrderNo=:no) x WHERE CKCurrStoreCS.StoreNo='S1' AND CKCurrStoreCS.GoodsNo=x.GoodsNo "
                          "AND CKCurrStoreCS.ColorNo=x.ColorNo AND CKCurrStoreCS.SizeNo=x.SizeNo"),
           p);
    c.exec(QStringLiteral("UPDATE CKCurrStore SET Quantity=CKCurrStore.Quantity-x.Q FROM (SELECT d.GoodsNo, SUM(k.Quantity) AS Q FROM CKWholeCheckDetailCS k "
                          "JOIN CKWholeCheckDetail d ON d.OrderNo=k.OrderNo AND d.SerialNo=k.SerialNo WHERE k.OrderNo=:no GROUP BY d.GoodsNo) x "
                          "WHERE CKCurrStore.StoreNo='S1' AND CKCurrStore.GoodsNo=x.GoodsNo"),
           p);
    // The summary taken back: nothing counted, the whole book the difference.
    c.exec(QStringLiteral("UPDATE CKWholeCheckDetail SET RealQuantity=0, Quantity=-AccountQuantity, CKAmount=-AccountQuantity*CKPrice WHERE OrderNo=:no"), p);
    c.exec(QStringLiteral("UPDATE CKWholeCheckDetailCS SET RealQuantity=0, Quantity=-AccountQuantity WHERE OrderNo=:no"), p);
    // Amount is summed from the CKAmount values rewritten two statements earlier, so this update
    // has to stay last.
    c.exec(QStringLiteral("UPDATE CKWholeCheck SET CheckFlag=0, CheckMan='', CheckDate=NULL, Amount=(SELECT SUM(CKAmount) FROM CKWholeCheckDetail "
                          "WHERE OrderNo=:no) WHERE OrderNo=:no"),
           p);
    t.commit();
}

// Runs the rounds on one engine in a scratch database that is filled once. Sheets from earlier
// rounds stay in the tables, so later rounds work on larger ones.
void BM_WholeStoreCount(benchmark::State &state, const Engine &engine)
{
    Connection c;
    const QString db = openScratchDatabase(c, engine, QStringLiteral("stockcount"));
    db::init();
    db::migrate(c);
    fillStore(c);
    const documents::Session s = generatorSession(c);
    ApprovalTimes times;
    double loadMs = 0, saveMs = 0, openMs = 0, summaryMs = 0;
    const auto settle = [&] { settleLog(c, engine); };
    for (auto _ : state) {
        // Each round needs two equal sheets, one for the engine and one for the SQL by hand. Both
        // are loaded before either is approved, so both have the same book of 5 pieces a cell.
        const QString a = countWithEntry(s, &loadMs, &saveMs);
        const QString b = countWithEntry(s, &loadMs, &saveMs);
        documents::Document d(s, documents::wholeCheckKind());
        settle();
        openMs += timed([&] { d.load(a); });
        // the summary alone ("盘点数据汇总"), which the approval runs again under its lock
        settle();
        summaryMs += timed([&] { documents::SummariseWholeCheck(s, a, QStringLiteral("S1")); });
        // The document engine works on sheet a and the SQL on sheet b, so neither meets the
        // other's changed sheet. Each approval is passed with its own reversal, which puts the
        // stock back for the next round.
        times.timeRound(state, settle, [&] { d.approve(); }, [&] { handApprove(c, b); }, [&] { handUnapprove(c, b); }, [&] { d.unapprove(); });
    }
    // Loading and saving were timed for two sheets a round, opening and the summary for one, hence
    // the different divisors.
    const int sheets = 2 * times.rounds;
    state.counters["load_ms"] = loadMs / sheets;
    state.counters["save_ms"] = saveMs / sheets;
    state.counters["open_ms"] = openMs / times.rounds;
    state.counters["summary_ms"] = summaryMs / times.rounds;
    // QString::arg fills the lowest numbered place that is left, not the next one in the text. The
    // values are therefore given as load, save, summary, open, although the text prints opening
    // (%4) before the summary (%3).
    times.report(state, engine.name, QStringLiteral("whole-store count of %1 goods x 10 cells").arg(kGoods),
                 QStringLiteral("; loading the sheet %1 ms, saving it %2 ms, opening it saved %4 ms, its summary alone %3 ms")
                     .arg(loadMs / sheets, 0, 'f', 1)
                     .arg(saveMs / sheets, 0, 'f', 1)
                     .arg(summaryMs / times.rounds, 0, 'f', 1)
                     .arg(openMs / times.rounds, 0, 'f', 1));
    dropScratchDatabase(c, db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The benchmark bodies run later, in runBenchmarks, when the list returned by engines() is
    // gone; the lambda must hold its own copy of e.
    for (const Engine &e : engines())
        registerManual(std::string("WholeStoreCount/") + e.name, 4, [e](benchmark::State &state) { BM_WholeStoreCount(state, e); });
    return runBenchmarks(argc, argv);
}
