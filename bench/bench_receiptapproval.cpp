// Approving and un-approving a warehouse purchase receipt of 200 lines x 6 sizes taken over from a purchase
// order, through the document engine and through hand-written set-based SQL doing the same writes (stock by
// cell and by goods, cost, the supplier's payable, the order's received quantities and finish, the stamp),
// alternately in one run, on each engine. Prints the median times of the rounds and their ratios.
#include "approvalbench.h"
#include "generator/accountgen.h"

#include "tavro/database/accountdb.h"
#include "tavro/documents/document.h"
#include "tavro/documents/purchasing.h"

using namespace tavro;
using namespace tavro::bench;

namespace {

// These three sizes serve both sides: the order is generated with them, the set is opened with the
// same colours and sizes, and kLines is also the step between the goods ranges of successive
// rounds. One receipt has 2 x 3 = 6 cells a line.
constexpr int kLines = 200;
constexpr int kColors = 2;
constexpr int kSizes = 3;

// An approved order of kLines lines and a saved receipt taking all of it over; returns the receipt.
QString savedReceipt(const documents::Session &s, int firstGoods)
{
    const QString order = generatePurchaseOrder(s, 0, firstGoods, kLines, kColors, kSizes);
    documents::Document o(s, documents::purchaseOrderKind());
    o.load(order);
    o.approve();
    documents::Document r(s, documents::warehousePurchaseKind());
    r.newDocument();
    r.header().setValue(QStringLiteral("InOutTypeNo"), 1);
    // The hand-written SQL finds the order again through the receipt's RelatedOrderNo,
    // OrderSerialNo and BillOrderNo, so the receipt has to be taken over from the order and not
    // merely hold the same goods.
    documents::FillFromSourceOrder(r, order);
    r.save();
    return r.number();
}

// The receipt's stock in (sign 1) or out again (sign -1), by cell and by goods, and the cost.
void handStock(Connection &c, const NamedParams &np, int sign)
{
    // The sign goes into the SQL text, where arg() replaces every %1 of a statement at once; a new
    // %1 with another meaning would get the sign too.
    const QString op = sign > 0 ? QStringLiteral("+") : QStringLiteral("-");
    // An UPDATE changes nothing where the row is missing, so cells new to the store first get a
    // row of 0. DISTINCT covers a cell that stands on several lines, and ON CONFLICT leaves
    // existing quantities alone. Taking stock out needs no such step, as the approval has made the
    // rows.
    if (sign > 0) {
        c.exec(QStringLiteral("INSERT INTO CKCurrStoreCS (StoreNo, GoodsNo, ColorNo, SizeNo, Quantity) SELECT DISTINCT h.StoreNo, d.GoodsNo, "
                              "x.ColorNo, x.SizeNo, 0 FROM CKJHCheckDetailCS x JOIN CKJHCheckDetail d ON d.OrderNo=x.OrderNo AND d.SerialNo=x.SerialNo "
                              "JOIN CKJHCheck h ON h.OrderNo=d.OrderNo WHERE x.OrderNo=:r ON CONFLICT DO NOTHING"),
               np);
        c.exec(QStringLiteral("INSERT INTO CKCurrStore (StoreNo, GoodsNo, Quantity) SELECT DISTINCT h.StoreNo, d.GoodsNo, 0 FROM CKJHCheckDetail d "
                              "JOIN CKJHCheck h ON h.OrderNo=d.OrderNo WHERE d.OrderNo=:r ON CONFLICT DO NOTHING"),
               np);
    }
    // This has to run before CKCurrStore changes, since S is the stock over all stores without
    // this movement. With 10 in stock at cost 5 and 20 received at 8, the cost becomes
    // (10*5+160)/(10+20) = 7; going back, (30*7-160)/(30-20) = 5. Where the resulting stock is not
    // above 0 the cost stays as it is, which also keeps the division from meeting zero.
    c.exec(QStringLiteral("UPDATE JBGoods SET CostPrice=CASE WHEN x.S%1x.Q>0 THEN (x.S*JBGoods.CostPrice%1x.A)/(x.S%1x.Q) ELSE JBGoods.CostPrice END "
                          "FROM (SELECT d.GoodsNo, SUM(d.Quantity) AS Q, SUM(d.Quantity*d.Price) AS A, (SELECT COALESCE(SUM(s.Quantity),0) "
                          "FROM CKCurrStore s WHERE s.GoodsNo=d.GoodsNo) AS S FROM CKJHCheckDetail d WHERE d.OrderNo=:r GROUP BY d.GoodsNo) x "
                          "WHERE JBGoods.GoodsNo=x.GoodsNo")
               .arg(op),
           np);
    // The sum by cell is needed because UPDATE ... FROM applies only one joined row to a target
    // row: two lines with the same cell would otherwise count once.
    c.exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=CKCurrStoreCS.Quantity%1x.Q FROM (SELECT h.StoreNo, d.GoodsNo, y.ColorNo, y.SizeNo, "
                          "SUM(y.Quantity) AS Q FROM CKJHCheckDetailCS y JOIN CKJHCheckDetail d ON d.OrderNo=y.OrderNo AND d.SerialNo=y.SerialNo "
                          "JOIN CKJHCheck h ON h.OrderNo=d.OrderNo WHERE y.OrderNo=:r GROUP BY h.StoreNo, d.GoodsNo, y.ColorNo, y.SizeNo) x "
                          "WHERE CKCurrStoreCS.StoreNo=x.StoreNo AND CKCurrStoreCS.GoodsNo=x.GoodsNo AND CKCurrStoreCS.ColorNo=x.ColorNo "
                          "AND CKCurrStoreCS.SizeNo=x.SizeNo")
               .arg(op),
           np);
    c.exec(QStringLiteral("UPDATE CKCurrStore SET Quantity=CKCurrStore.Quantity%1x.Q FROM (SELECT h.StoreNo, d.GoodsNo, SUM(d.Quantity) AS Q "
                          "FROM CKJHCheckDetail d JOIN CKJHCheck h ON h.OrderNo=d.OrderNo WHERE d.OrderNo=:r GROUP BY h.StoreNo, d.GoodsNo) x "
                          "WHERE CKCurrStore.StoreNo=x.StoreNo AND CKCurrStore.GoodsNo=x.GoodsNo")
               .arg(op),
           np);
    // A supplier whose NeedPay is still NULL counts as 0; without COALESCE the sum would stay
    // NULL.
    c.exec(QStringLiteral("UPDATE JBSupplier SET NeedPay=COALESCE(NeedPay,0)%1(SELECT Amount FROM CKJHCheck WHERE OrderNo=:r) "
                          "WHERE SupplierNo=(SELECT SupplierNo FROM CKJHCheck WHERE OrderNo=:r)")
               .arg(op),
           np);
    // The order's received quantities by line and by cell, and its finish.
    c.exec(QStringLiteral("UPDATE JHOrderDetail SET InStoreQty=COALESCE(InStoreQty,0)%1x.Q FROM (SELECT RelatedOrderNo, OrderSerialNo, "
                          "SUM(Quantity) AS Q FROM CKJHCheckDetail WHERE OrderNo=:r GROUP BY RelatedOrderNo, OrderSerialNo) x "
                          "WHERE JHOrderDetail.OrderNo=x.RelatedOrderNo AND JHOrderDetail.SerialNo=x.OrderSerialNo")
               .arg(op),
           np);
    // The cell is matched by order, line, colour and size, so the same goods on two lines of the
    // order keep separate received quantities.
    c.exec(QStringLiteral("UPDATE JHOrderDetailCS SET InStoreQty=COALESCE(InStoreQty,0)%1x.Q FROM (SELECT d.RelatedOrderNo, d.OrderSerialNo, "
                          "y.ColorNo, y.SizeNo, SUM(y.Quantity) AS Q FROM CKJHCheckDetailCS y JOIN CKJHCheckDetail d ON d.OrderNo=y.OrderNo "
                          "AND d.SerialNo=y.SerialNo WHERE y.OrderNo=:r GROUP BY d.RelatedOrderNo, d.OrderSerialNo, y.ColorNo, y.SizeNo) x "
                          "WHERE JHOrderDetailCS.OrderNo=x.RelatedOrderNo AND JHOrderDetailCS.SerialNo=x.OrderSerialNo "
                          "AND JHOrderDetailCS.ColorNo=x.ColorNo AND JHOrderDetailCS.SizeNo=x.SizeNo")
               .arg(op),
           np);
    // Runs after the lines' InStoreQty is updated, because it reads it. With 6 ordered and 6
    // received no line is short and the flag is 1; once un-approval brings the line back to 0, 0 <
    // 6 sets it to 0 again.
    c.exec(QStringLiteral("UPDATE JHOrder SET FinishFlag=CASE WHEN EXISTS (SELECT 1 FROM JHOrderDetail d WHERE d.OrderNo=JHOrder.OrderNo "
                          "AND COALESCE(d.InStoreQty,0)<d.Quantity) THEN 0 ELSE 1 END WHERE OrderNo=(SELECT BillOrderNo FROM CKJHCheck WHERE OrderNo=:r)"),
           np);
}

// Stock, cost, payable, order and stamp share one transaction, so they are committed together.
// Nothing here checks CheckFlag first: a second call would book the receipt twice.
void handApprove(Connection &c, const QString &r)
{
    Transaction t(c);
    const NamedParams np{{QStringLiteral("r"), r}};
    handStock(c, np, 1);
    c.exec(QStringLiteral("UPDATE CKJHCheck SET CheckFlag=1, CheckMan='x', CheckDate=GetDate() WHERE OrderNo=:r"), np);
    t.commit();
}

// Expects a receipt that handApprove has booked, as it subtracts the same sums read again from the
// receipt's lines.
void handUnapprove(Connection &c, const QString &r)
{
    Transaction t(c);
    const NamedParams np{{QStringLiteral("r"), r}};
    handStock(c, np, -1);
    c.exec(QStringLiteral("UPDATE CKJHCheck SET CheckFlag=0, CheckMan='', CheckDate=NULL WHERE OrderNo=:r"), np);
    t.commit();
}

void BM_ReceiptApproval(benchmark::State &state, Engine engine)
{
    Connection c;
    const QString db = openGeneratedSet(c, engine, QStringLiteral("receipt"), kColors, kSizes);
    const documents::Session s = generatorSession(c);
    ApprovalTimes times;
    int round = 0;
    const auto settle = [&] { settleLog(c, engine); };
    for (auto _ : state) {
        // Rounds 0 to 8 start at goods 1, 201, 401 up to 1601, so neighbouring rounds use
        // different goods; round 9 starts at 1 again.
        const int first = 1 + (round++ % 9) * kLines;
        // Both receipts cover the same goods, each from an order of its own: a goes through the
        // document engine, b through the hand-written SQL.
        const QString a = savedReceipt(s, first);
        const QString b = savedReceipt(s, first);
        // Loaded ahead of timeRound, so that the approve step handed to it holds the approval
        // alone.
        documents::Document d(s, documents::warehousePurchaseKind());
        d.load(a);
        // The steps are nested: b is approved after a and un-approved before it. Each un-approval
        // thus undoes the latest booking on the goods the two receipts share.
        times.timeRound(state, settle, [&] { d.approve(); }, [&] { handApprove(c, b); }, [&] { handUnapprove(c, b); }, [&] { d.unapprove(); });
    }
    times.report(state, engine.name, QStringLiteral("receipt of %1 lines x %2 cells from an order").arg(kLines).arg(kColors * kSizes));
    dropScratchDatabase(c, db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The benchmarks run in runBenchmarks, after this loop has ended, so the lambda keeps its own
    // copy of the engine.
    for (const Engine &e : engines())
        registerManual(std::string("PurchaseReceiptApproval/") + e.name, 10, [e](benchmark::State &state) { BM_ReceiptApproval(state, e); });
    return runBenchmarks(argc, argv);
}
