// Approving and un-approving a purchase order of 200 lines x 6 sizes that generates a receipt and a payment
// (settlement "goods and payment"), through the document engine and through hand-written set-based SQL doing
// the same writes, alternately in one run, on each engine. Prints the median times of the rounds and their
// ratios, and the time of saving the order again as it stands (its lines and cells deleted and inserted
// anew).
#include "approvalbench.h"
#include "generator/accountgen.h"

#include "tavro/database/accountdb.h"
#include "tavro/documents/document.h"


using namespace tavro;
using namespace tavro::bench;

namespace {

// The two orders of a round are built from these figures, so the engine and the hand-written SQL
// carry the same load. kLines is also the step between the first numbers the rounds use in
// BM_Approval: nine steps of 200 cover 1 to 1,800, within the 2,000 goods of openGeneratedSet.
constexpr int kLines = 200;
constexpr int kColors = 2;
constexpr int kSizes = 3;

// The approval's writes, written by hand: receipt and its lines and cells copied from the order,
// stock by cell and by goods, cost, the order's received quantities and links, the payment with
// its collation, the account, the stamp.
void handApprove(Connection &c, const QString &no)
{
    // One transaction spans the number draws and the writes up to the stamp on the order, so the
    // cost of a single commit is part of the measured time.
    Transaction t(c);
    // Both numbers are drawn before the first insert because the documents name each other: the
    // receipt already carries the payment's number, though the payment itself is inserted much
    // later.
    const QString r = drawNumber(c, QStringLiteral("CKJHCheck"), QStringLiteral("HR"));
    const QString p = drawNumber(c, QStringLiteral("JHPay"), QStringLiteral("HP"));
    const NamedParams np{{QStringLiteral("no"), no}, {QStringLiteral("r"), r}, {QStringLiteral("p"), p}};
    // The receipt goes in already approved. Its CKAmount is only provisional here, taken from the
    // order's BuyAmount, and is replaced once the lines with their cost are there.
    c.exec(QStringLiteral("INSERT INTO CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, BillOrderNo, Operator, PayAmount, Amount, "
                          "CKAmount, CheckFlag, CheckDate, CheckMan, RePayType, Memo, CollateType, JHPayOrderNO) "
                          "SELECT :r, OrderDate, SupplierNo, StoreNo, 1, OrderNo, Operator, Amount, Amount, BuyAmount, 1, GetDate(), 'x', RePayType, "
                          "'memo', 1, :p FROM JHOrder WHERE OrderNo=:no"),
           np);
    // CKPrice takes the goods' cost as it stands before this receipt. The insert therefore has to
    // come before the update of JBGoods.CostPrice below, or the lines would record the cost that
    // they themselves moved.
    c.exec(QStringLiteral("INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, OrigPrice, Price, Discount, BuyAmount, TaxRate, "
                          "TaxAmount, Amount, CKPrice, CKAmount, RelatedOrderNo, OrderSerialNo) SELECT :r, d.SerialNo, d.GoodsNo, d.Quantity, "
                          "d.OrigPrice, d.Price, d.Discount, d.BuyAmount, d.TaxRate, d.TaxAmount, d.Amount, g.CostPrice, g.CostPrice*d.Quantity, "
                          "d.OrderNo, d.SerialNo FROM JHOrderDetail d JOIN JBGoods g ON g.GoodsNo=d.GoodsNo WHERE d.OrderNo=:no"),
           np);
    c.exec(QStringLiteral("INSERT INTO CKJHCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) "
                          "SELECT :r, SerialNo, ColorNo, SizeNo, Quantity FROM JHOrderDetailCS WHERE OrderNo=:no"),
           np);
    c.exec(QStringLiteral("UPDATE CKJHCheck SET CKAmount=(SELECT SUM(CKAmount) FROM CKJHCheckDetail WHERE OrderNo=:r) WHERE OrderNo=:r"), np);
    // Cells not yet in stock get a row of quantity 0, since the update that follows can only
    // change rows that exist. ON CONFLICT leaves the present ones as they are.
    c.exec(QStringLiteral("INSERT INTO CKCurrStoreCS (StoreNo, GoodsNo, ColorNo, SizeNo, Quantity) SELECT DISTINCT h.StoreNo, d.GoodsNo, c.ColorNo, "
                          "c.SizeNo, 0 FROM JHOrderDetailCS c JOIN JHOrderDetail d ON d.OrderNo=c.OrderNo AND d.SerialNo=c.SerialNo "
                          "JOIN JHOrder h ON h.OrderNo=d.OrderNo WHERE c.OrderNo=:no ON CONFLICT DO NOTHING"),
           np);
    // The cells are summed per store, goods, colour and size before the join. With UPDATE ... FROM
    // a target row takes just one matching source row, so two lines with the same cell would
    // otherwise add only one of their quantities.
    c.exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=GridRound(CKCurrStoreCS.Quantity+x.Q, 4) FROM (SELECT h.StoreNo, d.GoodsNo, c.ColorNo, c.SizeNo, "
                          "SUM(c.Quantity) AS Q FROM JHOrderDetailCS c JOIN JHOrderDetail d ON d.OrderNo=c.OrderNo AND d.SerialNo=c.SerialNo "
                          "JOIN JHOrder h ON h.OrderNo=d.OrderNo WHERE c.OrderNo=:no GROUP BY h.StoreNo, d.GoodsNo, c.ColorNo, c.SizeNo) x "
                          "WHERE CKCurrStoreCS.StoreNo=x.StoreNo AND CKCurrStoreCS.GoodsNo=x.GoodsNo AND CKCurrStoreCS.ColorNo=x.ColorNo "
                          "AND CKCurrStoreCS.SizeNo=x.SizeNo"),
           np);
    // Moving average over the goods' stock in all stores. With 10 in stock at 20 and 5 received at
    // 26, the cost becomes (10*20 + 130) / 15 = 22. S has to be the stock before the receipt, so
    // this runs ahead of postGoodsTotals; after it, the 5 would be counted twice. Where stock plus
    // receipt is not above zero the old cost stays, which also avoids a division by zero.
    c.exec(QStringLiteral("UPDATE JBGoods SET CostPrice=CASE WHEN x.S+x.Q>0 THEN (x.S*JBGoods.CostPrice+x.A)/(x.S+x.Q) ELSE JBGoods.CostPrice END "
                          "FROM (SELECT d.GoodsNo, SUM(d.Quantity) AS Q, SUM(d.Quantity*d.Price) AS A, (SELECT COALESCE(SUM(s.Quantity),0) "
                          "FROM CKCurrStore s WHERE s.GoodsNo=d.GoodsNo) AS S FROM JHOrderDetail d WHERE d.OrderNo=:no GROUP BY d.GoodsNo) x "
                          "WHERE JBGoods.GoodsNo=x.GoodsNo"),
           np);
    // The goods' total rows are made ready in the same way as the cells. They need no cost here,
    // because postGoodsTotals sets CostPrice and Amount along with the quantity.
    c.exec(QStringLiteral("INSERT INTO CKCurrStore (StoreNo, GoodsNo, Quantity) SELECT h.StoreNo, d.GoodsNo, 0 FROM JHOrderDetail d "
                          "JOIN JHOrder h ON h.OrderNo=d.OrderNo WHERE d.OrderNo=:no ON CONFLICT DO NOTHING"),
           np);
    // Comes after the cost update, as the stock rows are valued at the cost now in JBGoods. The
    // last argument has the goods' rows in other stores restated too.
    postGoodsTotals(c, QStringLiteral("+"), QStringLiteral("JHOrderDetail"), QStringLiteral("JHOrder"), QStringLiteral(":no"), np, true);
    c.exec(QStringLiteral("UPDATE JHOrderDetail SET InStoreQty=Quantity WHERE OrderNo=:no"), np);
    c.exec(QStringLiteral("UPDATE JHOrderDetailCS SET InStoreQty=Quantity WHERE OrderNo=:no"), np);
    c.exec(QStringLiteral("INSERT INTO JHPay (OrderNo, OrderDate, SupplierNo, Operator, PayType, RePayType, CheckFlag, CheckMan, CheckDate, Amount, "
                          "RecordCount, Memo, BillOrderNo) SELECT :p, OrderDate, SupplierNo, Operator, 1, RePayType, 1, 'x', GetDate(), Amount, 1, "
                          "'memo', OrderNo FROM JHOrder WHERE OrderNo=:no"),
           np);
    // A single collation line settles the whole receipt, which is why the payment above has a
    // RecordCount of 1.
    c.exec(QStringLiteral("INSERT INTO JHPayDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount) "
                          "SELECT :p, 1, :r, 1, Amount, 0, Amount FROM JHOrder WHERE OrderNo=:no"),
           np);
    // The order's RePayType names the account the money leaves.
    c.exec(QStringLiteral("UPDATE JBAccountDetail SET Amount=Amount-(SELECT Amount FROM JHOrder WHERE OrderNo=:no) "
                          "WHERE AccSubjectNo=(SELECT RePayType FROM JHOrder WHERE OrderNo=:no)"),
           np);
    // The two numbers stored here are how handUnapprove finds the receipt and the payment again.
    c.exec(QStringLiteral("UPDATE JHOrder SET FinishFlag=1, CKJHCheckOrderNO=:r, JHPayOrderNO=:p, CheckFlag=1, CheckMan='x', CheckDate=GetDate() "
                          "WHERE OrderNo=:no"),
           np);
    t.commit();
}

// The un-approval's writes, by hand.
void handUnapprove(Connection &c, const QString &no)
{
    Transaction t(c);
    // Takes the numbers that handApprove left on the order, so it has to follow an approval of the
    // same order and read them before the last update blanks them.
    const QString r = c.scalar(QStringLiteral("SELECT CKJHCheckOrderNO FROM JHOrder WHERE OrderNo=?"), Params{no}).toString();
    const QString p = c.scalar(QStringLiteral("SELECT JHPayOrderNO FROM JHOrder WHERE OrderNo=?"), Params{no}).toString();
    const NamedParams np{{QStringLiteral("no"), no}, {QStringLiteral("r"), r}, {QStringLiteral("p"), p}};
    // The moving average run backwards, with S still holding the receipt: 15 in stock at 22 less 5
    // bought at 26 gives (330 - 130) / 10 = 20 again. It must therefore precede postGoodsTotals.
    // If nothing would be left in stock the cost is kept as it is.
    c.exec(QStringLiteral("UPDATE JBGoods SET CostPrice=CASE WHEN x.S-x.Q>0 THEN (x.S*JBGoods.CostPrice-x.A)/(x.S-x.Q) ELSE JBGoods.CostPrice END "
                          "FROM (SELECT d.GoodsNo, SUM(d.Quantity) AS Q, SUM(d.Quantity*d.Price) AS A, (SELECT COALESCE(SUM(s.Quantity),0) "
                          "FROM CKCurrStore s WHERE s.GoodsNo=d.GoodsNo) AS S FROM CKJHCheckDetail d WHERE d.OrderNo=:r GROUP BY d.GoodsNo) x "
                          "WHERE JBGoods.GoodsNo=x.GoodsNo"),
           np);
    // Quantities to take back come from the receipt's own cells, not the order's, so the receipt
    // can be deleted only after this and the goods totals.
    c.exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=GridRound(CKCurrStoreCS.Quantity-x.Q, 4) FROM (SELECT h.StoreNo, d.GoodsNo, c.ColorNo, c.SizeNo, "
                          "SUM(c.Quantity) AS Q FROM CKJHCheckDetailCS c JOIN CKJHCheckDetail d ON d.OrderNo=c.OrderNo AND d.SerialNo=c.SerialNo "
                          "JOIN CKJHCheck h ON h.OrderNo=d.OrderNo WHERE c.OrderNo=:r GROUP BY h.StoreNo, d.GoodsNo, c.ColorNo, c.SizeNo) x "
                          "WHERE CKCurrStoreCS.StoreNo=x.StoreNo AND CKCurrStoreCS.GoodsNo=x.GoodsNo AND CKCurrStoreCS.ColorNo=x.ColorNo "
                          "AND CKCurrStoreCS.SizeNo=x.SizeNo"),
           np);
    postGoodsTotals(c, QStringLiteral("-"), QStringLiteral("CKJHCheckDetail"), QStringLiteral("CKJHCheck"), QStringLiteral(":r"), np, true);
    c.exec(QStringLiteral("UPDATE JHOrderDetail SET InStoreQty=0 WHERE OrderNo=:no"), np);
    c.exec(QStringLiteral("UPDATE JHOrderDetailCS SET InStoreQty=0 WHERE OrderNo=:no"), np);
    // Gives back the amount written on the payment, and so has to run before the payment is
    // deleted.
    c.exec(QStringLiteral("UPDATE JBAccountDetail SET Amount=Amount+(SELECT Amount FROM JHPay WHERE OrderNo=:p) "
                          "WHERE AccSubjectNo=(SELECT RePayType FROM JHPay WHERE OrderNo=:p)"),
           np);
    // Details go before their headers, for the receipt and for the payment alike.
    c.exec(QStringLiteral("DELETE FROM CKJHCheckDetailCS WHERE OrderNo=:r"), np);
    c.exec(QStringLiteral("DELETE FROM CKJHCheckDetail WHERE OrderNo=:r"), np);
    c.exec(QStringLiteral("DELETE FROM CKJHCheck WHERE OrderNo=:r"), np);
    c.exec(QStringLiteral("DELETE FROM JHPayDetail WHERE OrderNo=:p"), np);
    c.exec(QStringLiteral("DELETE FROM JHPay WHERE OrderNo=:p"), np);
    c.exec(QStringLiteral("UPDATE JHOrder SET FinishFlag=0, CKJHCheckOrderNO='', JHPayOrderNO='', CheckFlag=0, CheckMan='', CheckDate=NULL "
                          "WHERE OrderNo=:no"),
           np);
    t.commit();
}

void BM_Approval(benchmark::State &state, Engine engine)
{
    Connection c;
    const QString db = openGeneratedSet(c, engine, QStringLiteral("approve"), kColors, kSizes);
    const documents::Session s = generatorSession(c);
    ApprovalTimes times;
    double saveMs = 0;
    int round = 0;
    const auto settle = [&] { settleLog(c, engine); };
    for (auto _ : state) {
        // Rounds start at 1, 201, 401 and so on up to 1601, and the tenth is back at 1. Successive
        // rounds thus do not work on the range the round before has just written.
        const int first = 1 + (round++ % 9) * kLines;
        // Two orders from the same arguments: the engine approves a, the hand-written SQL approves
        // b.
        const QString a = generatePurchaseOrder(s, 3, first, kLines, kColors, kSizes);
        const QString b = generatePurchaseOrder(s, 3, first, kLines, kColors, kSizes);
        documents::Document d(s, documents::purchaseOrderKind());
        d.load(a);
        d.beginEdit();
        settle();
        // Only the save itself is timed; loading, beginEdit and settling the log stay outside.
        saveMs += timed([&] { d.save(); });
        // Whichever side starts, timeRound un-approves in the reverse order of the approvals, so
        // the moving average is unwound from the last receipt back to the first.
        times.timeRound(state, settle, [&] { d.approve(); }, [&] { handApprove(c, b); }, [&] { handUnapprove(c, b); }, [&] { d.unapprove(); });
    }
    // The saving time is a mean over the rounds timeRound has counted, unlike the medians of the
    // approval figures.
    state.counters["save_ms"] = saveMs / times.rounds;
    times.report(state, engine.name, QStringLiteral("%1 lines x %2 cells, goods and payment").arg(kLines).arg(kColors * kSizes),
                 QStringLiteral("; saving the order %1 ms").arg(saveMs / times.rounds, 0, 'f', 1));
    dropScratchDatabase(c, db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The engine is captured by value because the benchmark body runs in runBenchmarks, after the
    // loop and its variable are gone.
    for (const Engine &e : engines())
        registerManual(std::string("PurchaseOrderApproval/") + e.name, 10, [e](benchmark::State &state) { BM_Approval(state, e); });
    return runBenchmarks(argc, argv);
}
