/*
 * Drives the posting routines and stored procedures straight on database rows and checks the
 * balances, fulfilled quantities, stock, cost and look-ups they leave. A case inserts documents as
 * plain SQL rows or saves an order, calls a routine, and reads the tables back through the
 * fixture's helpers or a query of its own. State builds up within a case: most calls start from
 * what the one before left, so moving or dropping a step changes the figures expected further
 * down. Refusals are checked by their exact message or output values, and often by comparing a
 * snapshot of the database taken before the call.
 */
#include "documentfixture.h"

#include "tavro/platform/procedures.h"

#include <functional>

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {
// Adds nothing to the fixture; it gives the cases below and the instantiation at the end of the
// file a suite name to share.
class PostingsTest : public DocumentTest {};
} // namespace

// Balances move relatively, in both directions.
TEST_P(PostingsTest, BalancesAndCollations)
{
    booksNeedNotBalance("the case drives the posting routines on rows of its own, no document behind them");
    const Session s = session();
    // NeedRecive 1000 and AdvanceAmount 300 feed the credit figures read further down, while 30
    // and 5000 are limits that come back as stored.
    conn->exec(QStringLiteral("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, NeedRecive, AdvanceAmount, SDayMax, SAmountMax) "
                              "VALUES ('K1', '01', '客户', 1000, 300, 30, 5000)"));
    // The third argument picks the balance (true is the advance) and the last one the direction:
    // 500 added and 300 taken off leave 200.
    UpdateSupplierBalance(s, QStringLiteral("SP1"), true, 500, true);
    UpdateSupplierBalance(s, QStringLiteral("SP1"), true, 300, false);
    EXPECT_EQ(supplier(QStringLiteral("AdvanceAmount")), 200);
    UpdateClientBalance(s, QStringLiteral("K1"), false, 50, true);
    // For an account, false takes the amount off. No floor applies, so 80 out of an empty account
    // gives -80.
    UpdateAccountBalance(s, QStringLiteral("AC1"), false, 80);
    EXPECT_EQ(account(), -80);
    // Kind 0 is what the client owes less the advance: 1000 + 50 from the update above - 300 =
    // 750. Kind 3 below still returns the advance of 300, which shows that the 50 went to the
    // receivable and not to the advance.
    EXPECT_EQ(GetClientCreditValue(s, QStringLiteral("K1"), 0), 750);
    EXPECT_EQ(GetClientCreditValue(s, QStringLiteral("K1"), 1), 30);
    EXPECT_EQ(GetClientCreditValue(s, QStringLiteral("K1"), 2), 5000);
    EXPECT_EQ(GetClientCreditValue(s, QStringLiteral("K1"), 3), 300);
    // A client number without a row gives 0 and no error, so a caller can't tell an unknown client
    // from one who owes nothing.
    EXPECT_EQ(GetClientCreditValue(s, QStringLiteral("nobody"), 0), 0);

    // a payment collating a receipt (100, adjustment 5) and an expense, added and taken back
    conn->execBatch(QStringLiteral(
        "INSERT INTO CKJHCheck (OrderNo, SupplierNo, Amount, PayAmount, AdjustAmount) VALUES ('R1', 'SP1', 500, 0, 0);"
        "INSERT INTO JHExpense (OrderNo, SupplierNo, Amount, PayAmount) VALUES ('E1', 'SP1', 50, 0);"
        "INSERT INTO JHPayDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount) VALUES ('P1', 1, 'R1', 1, 100, 5, 105);"
        "INSERT INTO JHPayDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount) VALUES ('P1', 2, 'E1', 2, 20, 0, 20);"
        "INSERT INTO JHPayDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount) VALUES ('P1', 3, 'R1', 9, 999, 0, 0)"));
    // TableType decides which table a payment line settles: 1 goes to CKJHCheck and 2 to
    // JHExpense. The third line also names R1 but has type 9, so its 999 must be passed over;
    // PayAmount is 100, not 1099. The adjustment goes to a column of its own and is not part of
    // the 100.
    ApplyJHPayCollation(s, QStringLiteral("P1"), true);
    EXPECT_EQ(num(QStringLiteral("SELECT PayAmount FROM CKJHCheck WHERE OrderNo='R1'")), 100);
    EXPECT_EQ(num(QStringLiteral("SELECT AdjustAmount FROM CKJHCheck WHERE OrderNo='R1'")), 5);
    EXPECT_EQ(num(QStringLiteral("SELECT PayAmount FROM JHExpense WHERE OrderNo='E1'")), 20);
    // Taking back subtracts the same lines, so both columns return to the 0 they were inserted
    // with.
    ApplyJHPayCollation(s, QStringLiteral("P1"), false);
    EXPECT_EQ(num(QStringLiteral("SELECT PayAmount FROM CKJHCheck WHERE OrderNo='R1'")), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT AdjustAmount FROM CKJHCheck WHERE OrderNo='R1'")), 0);

    // marking a document paid adds to what was collated before, and its undo returns there
    ApplyJHPayCollation(s, QStringLiteral("P1"), true);
    // The amount is added to the 100 already collated, giving 500, and the adjustment of 5 stays
    // as it is. The undo subtracts 400 again and doesn't clear the column, otherwise the earlier
    // collation of 100 would be lost with it.
    SetOrderPayAmount(s, QStringLiteral("CKJHCheck"), QStringLiteral("R1"), 400, true);
    EXPECT_EQ(num(QStringLiteral("SELECT PayAmount FROM CKJHCheck WHERE OrderNo='R1'")), 500);
    EXPECT_EQ(num(QStringLiteral("SELECT AdjustAmount FROM CKJHCheck WHERE OrderNo='R1'")), 5);
    SetOrderPayAmount(s, QStringLiteral("CKJHCheck"), QStringLiteral("R1"), 400, false);
    EXPECT_EQ(num(QStringLiteral("SELECT PayAmount FROM CKJHCheck WHERE OrderNo='R1'")), 100);
}

// Fulfilled and returned quantities of order lines.
TEST_P(PostingsTest, FulfilmentAndReturns)
{
    booksNeedNotBalance("the case drives the posting routines on rows of its own, no document behind them");
    const Session s = session();
    const QString order = saveOrder(0, {{QStringLiteral("G1"), 10, 12, {{QStringLiteral("C1/Z1"), 4}, {QStringLiteral("C1/Z2"), 6}}},
                                        {QStringLiteral("G2"), 5, 30, {}}});
    conn->execBatch(QStringLiteral(
        "INSERT INTO JHReOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, RelateOrderNo, OrderSerialNo) VALUES ('T1', 1, 'G1', 3, '%1', 1);"
        "INSERT INTO JHReOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, RelateOrderNo, OrderSerialNo) VALUES ('T1', 2, 'G2', 5, '%1', 2);"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, RelatedOrderNo, OrderSerialNo) VALUES ('W1', 1, 'G1', 2, 'T1', 1);"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, RelatedOrderNo, OrderSerialNo) VALUES ('W2', 1, 'G1', 4, '%1', 1);"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, RelatedOrderNo, OrderSerialNo) VALUES ('W2', 2, 'G2', 5, '%1', 2);"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, RelatedOrderNo, OrderSerialNo) VALUES ('W2', 3, 'G2', 1, '', 0);"
        "INSERT INTO CKJHCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('W2', 1, 'C1', 'Z1', 4)")
                        .arg(order));
    auto returned = [&](int serial) {
        return num(QStringLiteral("SELECT ReturnQty FROM JHOrderDetail WHERE OrderNo=? AND SerialNo=?"), Params{order, serial});
    };
    UpdateOrderReturnQty(s, 1, QStringLiteral("JHReOrderDetail"), QStringLiteral("T1"), true);
    EXPECT_EQ(returned(1), 3);
    EXPECT_EQ(returned(2), 5);
    UpdateOrderReturnQty(s, 1, QStringLiteral("JHReOrderDetail"), QStringLiteral("T1"), false);
    EXPECT_EQ(returned(1), 0);
    UpdateReturnQtyViaReturnOrder(s, 1, QStringLiteral("CKJHCheckDetail"), QStringLiteral("W1"), true);
    EXPECT_EQ(returned(1), 2);

    // a receipt taken over from the order: lines by their source, cells too, then the finish
    UpdateSourceOrderFinish(s, QStringLiteral("CKJHCheckDetail"), QStringLiteral("CKJHCheckDetailCS"), QStringLiteral("W2"), 0, 0, 1);
    EXPECT_EQ(num(QStringLiteral("SELECT InStoreQty FROM JHOrderDetail WHERE OrderNo=? AND SerialNo=1"), Params{order}), 4);
    EXPECT_EQ(num(QStringLiteral("SELECT InStoreQty FROM JHOrderDetailCS WHERE OrderNo=? AND SizeNo='Z1'"), Params{order}), 4);
    EXPECT_EQ(text(QStringLiteral("SELECT FinishFlag FROM JHOrder WHERE OrderNo=?"), Params{order}), QStringLiteral("0"));
    conn->exec(QStringLiteral("UPDATE CKJHCheckDetail SET Quantity=10 WHERE OrderNo='W2' AND SerialNo=1"));
    // Clears the 4 and 5 counted by the first call. Without this the next call would bring the
    // lines to 14 and 10, and taking it back would leave 4 + 5 = 9 where the case expects a sum of
    // 0.
    conn->exec(QStringLiteral("UPDATE JHOrderDetail SET InStoreQty=0 WHERE OrderNo=?"), Params{order});
    // An empty cell table name posts the lines alone. With 10 of 10 and 5 of 5 received, no line
    // is short and the order is finished.
    UpdateSourceOrderFinish(s, QStringLiteral("CKJHCheckDetail"), QString(), QStringLiteral("W2"), 0, 0, 1);
    EXPECT_EQ(text(QStringLiteral("SELECT FinishFlag FROM JHOrder WHERE OrderNo=?"), Params{order}), QStringLiteral("1"));
    // The flag after the document number works the other way round from the booleans above: 0 adds
    // and 1 takes back. Taking back must also reopen the order, not just lower the quantities.
    UpdateSourceOrderFinish(s, QStringLiteral("CKJHCheckDetail"), QString(), QStringLiteral("W2"), 1, 0, 1);
    EXPECT_EQ(text(QStringLiteral("SELECT FinishFlag FROM JHOrder WHERE OrderNo=?"), Params{order}), QStringLiteral("0"));
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(InStoreQty) FROM JHOrderDetail WHERE OrderNo=?"), Params{order}), 0);

    // two lines of one receipt taken from the same order line count together, cells too
    conn->execBatch(QStringLiteral(
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, RelatedOrderNo, OrderSerialNo) VALUES ('W3', 1, 'G1', 2, '%1', 1);"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, RelatedOrderNo, OrderSerialNo) VALUES ('W3', 2, 'G1', 3, '%1', 1);"
        "INSERT INTO CKJHCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('W3', 1, 'C1', 'Z2', 2);"
        "INSERT INTO CKJHCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('W3', 2, 'C1', 'Z2', 3)")
                        .arg(order));
    for (const auto &[addFlag, expected] : {std::pair{0, 5}, std::pair{1, 0}}) {
        UpdateSourceOrderFinish(s, QStringLiteral("CKJHCheckDetail"), QStringLiteral("CKJHCheckDetailCS"), QStringLiteral("W3"), addFlag, 0, 1);
        EXPECT_EQ(num(QStringLiteral("SELECT InStoreQty FROM JHOrderDetail WHERE OrderNo=? AND SerialNo=1"), Params{order}), expected);
        EXPECT_EQ(num(QStringLiteral("SELECT InStoreQty FROM JHOrderDetailCS WHERE OrderNo=? AND SizeNo='Z2'"), Params{order}), expected);
    }

    // the single-line procedures
    conn->exec(QStringLiteral("Exec P_UpdateJXOrderFinishi :OrderNo,:SerialNo,:Quantity,:AddFlag,:JXFlag"),
               NamedParams{{"OrderNo", order}, {"SerialNo", 2}, {"Quantity", 5.0}, {"AddFlag", 0}, {"JXFlag", 0}});
    // AddFlag 1 subtracts here as well. The cell stood at 0 after the loop above, so 6 taken off
    // gives -6: the procedure sets no lower limit on a received quantity.
    conn->exec(QStringLiteral("Exec P_UpdateJXOrderCS :OrderNo,:SerialNo,:ColorNo,:SizeNo,:Quantity,:AddFlag,:JXFlag"),
               NamedParams{{"OrderNo", order}, {"SerialNo", 1}, {"ColorNo", "C1"}, {"SizeNo", "Z2"}, {"Quantity", 6.0}, {"AddFlag", 1}, {"JXFlag", 0}});
    EXPECT_EQ(num(QStringLiteral("SELECT InStoreQty FROM JHOrderDetail WHERE OrderNo=? AND SerialNo=2"), Params{order}), 5);
    EXPECT_EQ(num(QStringLiteral("SELECT InStoreQty FROM JHOrderDetailCS WHERE OrderNo=? AND SizeNo='Z2'"), Params{order}), -6);
}

// Stock postings: line posting with cost, the first refused line, the single-row procedures.
TEST_P(PostingsTest, StockPostings)
{
    booksNeedNotBalance("the case drives the posting routines on rows of its own, no document behind them");
    const Session s = session();
    conn->execBatch(QStringLiteral(
        "INSERT INTO CKJHCheck (OrderNo, SupplierNo, StoreNo) VALUES ('W1', 'SP1', 'S1');"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, CKPrice) VALUES ('W1', 1, 'G1', 10, 14, 11);"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, CKPrice) VALUES ('W1', 2, 'G2', 4, 25, 21);"
        "INSERT INTO CKJHCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('W1', 1, 'C1', 'Z1', 4);"
        "INSERT INTO CKJHCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('W1', 1, 'C2', 'Z3', 5)"));
    PostDetailStock(s, QStringLiteral("frmCKJHCheck"), QStringLiteral("CKJHCheck"), QStringLiteral("CKJHCheckDetail"),
                    QStringLiteral("CKJHCheckDetailCS"), QStringLiteral("W1"), 0, true);
    // the goods total follows the colour x size rows (9), not the line's 10
    EXPECT_EQ(stock(QStringLiteral("G1")), 9);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C2"), QStringLiteral("Z3")), 5);
    EXPECT_EQ(stock(QStringLiteral("G2")), 4);
    // G1 had no stock before this receipt, so its cost becomes the line's Price of 14; the CKPrice
    // of 11 plays no part.
    EXPECT_EQ(num(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='G1'")), 14);

    // out again with too little G2: the line names the stock on hand, nothing is written
    conn->exec(QStringLiteral("UPDATE CKCurrStore SET Quantity=3 WHERE GoodsNo='G2'"));
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] {
                  PostDetailStock(s, QStringLiteral("frmCKJHCheck"), QStringLiteral("CKJHCheck"), QStringLiteral("CKJHCheckDetail"),
                                  QStringLiteral("CKJHCheckDetailCS"), QStringLiteral("W1"), 1, true);
              }).text(),
              QStringLiteral("商品\"裤子\" 的出库数量可能使库存变为负数！该商品当前库存为3\r\n\r\n如果允许负库存，请在帐套参数中设置。"));
    EXPECT_EQ(snapshot(), before);
    // a cell of an earlier line comes first, with the goods code
    conn->exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=1 WHERE ColorNo='C1'"));
    EXPECT_EQ(thrownBy([&] {
                  PostDetailStock(s, QStringLiteral("frmCKJHCheck"), QStringLiteral("CKJHCheck"), QStringLiteral("CKJHCheckDetail"),
                                  QStringLiteral("CKJHCheckDetailCS"), QStringLiteral("W1"), 1, true);
              }).text(),
              QStringLiteral("商品\"[A001]衬衫\" 的出库数量可能使库存变为负数！\r\n\r\n如果允许负库存，请在帐套参数中设置。"));

    // two lines of one goods issuing 3 and 4 from 5: the second line meets 2 in stock
    conn->exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=5 WHERE ColorNo='C1'"));
    conn->exec(QStringLiteral("UPDATE CKCurrStore SET Quantity=5 WHERE GoodsNo='G2'"));
    conn->execBatch(QStringLiteral(
        "INSERT INTO CKJHCheck (OrderNo, SupplierNo, StoreNo) VALUES ('W2', 'SP1', 'S1');"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price) VALUES ('W2', 1, 'G2', 3, 25);"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price) VALUES ('W2', 2, 'G2', 4, 25)"));
    EXPECT_EQ(thrownBy([&] {
                  PostDetailStock(s, QStringLiteral("frmCKJHCheck"), QStringLiteral("CKJHCheck"), QStringLiteral("CKJHCheckDetail"),
                                  QStringLiteral("CKJHCheckDetailCS"), QStringLiteral("W2"), 1, true);
              }).text(),
              QStringLiteral("商品\"裤子\" 的出库数量可能使库存变为负数！该商品当前库存为2\r\n\r\n如果允许负库存，请在帐套参数中设置。"));
    // The refused posting left G2 at 5; the procedure calls below count on 3.
    conn->exec(QStringLiteral("UPDATE CKCurrStore SET Quantity=3 WHERE GoodsNo='G2'"));

    // procedures of one goods or cell
    ProcedureCall c = conn->call(QStringLiteral("P_InOutCurrStock"), Params{"G2", "S1", 5.0, 1, 1});
    // The last two arguments are whether to refuse negative stock and the direction, 0 in and 1
    // out. A refusal gives 1 in the first output and the stock on hand in the second, here 3
    // against the 5 asked.
    EXPECT_EQ(c.outputs.value(0).toInt(), 1);
    EXPECT_EQ(c.outputs.value(1).toDouble(), 3);
    // The same issue with the check off goes through and leaves 3 - 5 = -2, the stock that the
    // cost update further down starts from.
    c = conn->call(QStringLiteral("P_InOutCurrStock"), Params{"G2", "S1", 5.0, 0, 1});
    EXPECT_EQ(c.outputs.value(0).toInt(), 0);
    EXPECT_EQ(stock(QStringLiteral("G2")), -2);
    // The cell procedure reports through its return value instead: -1 for refused, 0 for done.
    // C2/Z1 has no stock yet, so taking 2 out is refused, while bringing 2 in with the check still
    // on is accepted.
    c = conn->call(QStringLiteral("P_InOutCurrStockCS"), Params{"G1", "S1", "C2", "Z1", 2.0, 1, 1});
    EXPECT_EQ(c.returnValue.toInt(), -1);
    c = conn->call(QStringLiteral("P_InOutCurrStockCS"), Params{"G1", "S1", "C2", "Z1", 2.0, 1, 0});
    EXPECT_EQ(c.returnValue.toInt(), 0);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C2"), QStringLiteral("Z1")), 2);
    // The last argument true takes stock out, and this routine doesn't check for negative stock: a
    // cell with nothing in it goes to -3.
    AddStockColorSize(s, QStringLiteral("G2"), QStringLiteral("S1"), QStringLiteral("C1"), QStringLiteral("Z1"), 3, true);
    EXPECT_EQ(cellStock(QStringLiteral("G2"), QStringLiteral("C1"), QStringLiteral("Z1")), -3);
    conn->exec(QStringLiteral("Exec P_UpdateCostPrice :GoodsNo,:BuyQty,:BuyPrice,:InOutFlag"),
               NamedParams{{"GoodsNo", "G2"}, {"BuyQty", 2.0}, {"BuyPrice", 40.0}, {"InOutFlag", 0}});
    // G2 stands at -2, so a receipt of 2 would make the divisor of an average 0. With no stock
    // above zero to average into, the cost is simply the price paid, 40.
    EXPECT_EQ(num(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='G2'")), 40);
    UpdateLastBuyPrice(s, QStringLiteral("CKJHCheckDetail"), QStringLiteral("W1"), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    // The last buying price comes from the Price of W1's G2 line, 25, not from its CKPrice of 21.
    EXPECT_EQ(num(QStringLiteral("SELECT LastBuyPrice FROM JBGoods WHERE GoodsNo='G2'")), 25);

    // one goods on two lines sharing a cell, into a new store and out again: the cell and the
    // total take both lines; the way out is refused by the stock the first line alone would leave
    conn->execBatch(QStringLiteral(
        "INSERT INTO CKJHCheck (OrderNo, SupplierNo, StoreNo) VALUES ('W3', 'SP1', 'S2');"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price) VALUES ('W3', 1, 'G1', 2, 10);"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price) VALUES ('W3', 2, 'G1', 3, 10);"
        "INSERT INTO CKJHCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('W3', 1, 'C1', 'Z1', 2);"
        "INSERT INTO CKJHCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('W3', 2, 'C1', 'Z1', 3)"));
    // Posts W3 in either direction with the cost update switched off, so only quantities move.
    auto postW3 = [&](int inOut) {
        PostDetailStock(s, QStringLiteral("frmCKJHCheck"), QStringLiteral("CKJHCheck"), QStringLiteral("CKJHCheckDetail"),
                        QStringLiteral("CKJHCheckDetailCS"), QStringLiteral("W3"), inOut, false);
    };
    postW3(0);
    EXPECT_EQ(stock(QStringLiteral("G1"), QStringLiteral("S2")), 5);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z1"), QStringLiteral("S2")), 5);
    conn->exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=4 WHERE StoreNo='S2'"));
    EXPECT_EQ(thrownBy([&] { postW3(1); }).text(),
              QStringLiteral("商品\"[A001]衬衫\" 的出库数量可能使库存变为负数！\r\n\r\n如果允许负库存，请在帐套参数中设置。"));
    conn->exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=5 WHERE StoreNo='S2'"));
    // With 5 in the cell again the two lines take exactly all of it. Reaching 0 is allowed; only
    // going below it is refused.
    postW3(1);
    EXPECT_EQ(stock(QStringLiteral("G1"), QStringLiteral("S2")), 0);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z1"), QStringLiteral("S2")), 0);
}

// The stock value follows the stock: every posting path keeps Amount = Quantity x CostPrice, a new
// stock row starts at the goods' cost, and a receipt that moves the goods' cost restates every
// store's row of that goods.
TEST_P(PostingsTest, StockValueFollowsTheStock)
{
    booksNeedNotBalance("the case posts documents it wrote by hand, unapproved");
    const Session s = session();
    conn->execBatch(QStringLiteral(
        "INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S2', '02', '门店');"
        "INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity, CostPrice, Amount) VALUES ('G1', 'S1', 30, 10, 300);"
        "INSERT INTO CKJHCheck (OrderNo, SupplierNo, StoreNo) VALUES ('W1', 'SP1', 'S1');"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price) VALUES ('W1', 1, 'G1', 10, 30);"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price) VALUES ('W1', 2, 'G2', 5, 68);"
        "INSERT INTO CKJHCheck (OrderNo, SupplierNo, StoreNo) VALUES ('W2', 'SP1', 'S1');"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price) VALUES ('W2', 1, 'G1', 4, 99);"
        "INSERT INTO CKJHCheck (OrderNo, SupplierNo, StoreNo) VALUES ('W3', 'SP1', 'S1');"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price) VALUES ('W3', 1, 'G2', 7, 78);"
        "INSERT INTO CKJHCheck (OrderNo, SupplierNo, StoreNo) VALUES ('W4', 'SP1', 'S1');"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price) VALUES ('W4', 1, 'G1', 5, 30);"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price) VALUES ('W4', 2, 'G1', -5, 10);"
        "INSERT INTO CKLose (OrderNo, StoreNo) VALUES ('L1', 'S2');"
        "INSERT INTO CKLoseDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES ('L1', 1, 'G1', 1)"));
    // Writes every stock row as quantity x cost = amount in one string, so a single comparison
    // covers all stores and also catches a row too many or too few. The numbers are printed with
    // six significant digits, which means smaller differences don't show.
    const auto rows = [&] {
        QStringList out;
        const Dataset d = conn->query(QStringLiteral("SELECT StoreNo, GoodsNo, Quantity, CostPrice, Amount FROM CKCurrStore ORDER BY StoreNo, GoodsNo"));
        for (int r = 0; r < d.rowCount(); ++r)
            out << QStringLiteral("%1 %2 %3x%4=%5")
                       .arg(d.value(r, 0).toString(), d.value(r, 1).toString())
                       .arg(d.value(r, 2).toDouble())
                       .arg(d.value(r, 3).toDouble())
                       .arg(d.value(r, 4).toDouble());
        return out.join(QStringLiteral(" | "));
    };
    // With cost set, the posting also moves the goods' cost by the line prices; without it the
    // stock moves at the cost already held. That is why W2's price of 99 never appears: 4 out at
    // 15 turn 600 into 540.
    const auto post = [&](const char *no, int inOut, bool cost) {
        PostDetailStock(s, QStringLiteral("frmCKJHCheck"), QStringLiteral("CKJHCheck"), QStringLiteral("CKJHCheckDetail"),
                        QStringLiteral("CKJHCheckDetailCS"), QString::fromLatin1(no), inOut, cost);
    };
    // A posting to run and the complete stock table expected after it.
    struct Step {
        std::function<void()> run;
        const char *rows;
    };
    // The steps build on each other and must stay in this order. The cost belongs to the goods,
    // not to a store, and is averaged over the stock of all stores: W3 finds 7 of G2 because S1
    // holds 5 and S2 holds 2. A row opened at quantity 0 carries the goods' cost too, so later
    // changes of cost have to reach it as well.
    const Step steps[] = {
        // 30 at 10 and 10 at 30 average 15; G2 enters empty stock at its price
        {[&] { post("W1", 0, true); }, "S1 G1 40x15=600 | S1 G2 5x68=340"},
        {[&] { post("W2", 1, false); }, "S1 G1 36x15=540 | S1 G2 5x68=340"},
        {[&] { conn->call(QStringLiteral("P_InOutCurrStock"), Params{"G2", "S2", 3.0, 0, 0}); },
         "S1 G1 36x15=540 | S1 G2 5x68=340 | S2 G2 3x68=204"},
        {[&] { conn->call(QStringLiteral("P_InOutCurrStock"), Params{"G2", "S2", 1.0, 0, 1}); },
         "S1 G1 36x15=540 | S1 G2 5x68=340 | S2 G2 2x68=136"},
        {[&] { conn->call(QStringLiteral("P_UpdateCKLose"), Params{"S2", "L1", 1}); },
         "S1 G1 36x15=540 | S1 G2 5x68=340 | S2 G1 0x15=0 | S2 G2 2x68=136"},
        // 7 at 68 and 7 at 78 average 73: the other store's row takes it too
        {[&] { post("W3", 0, true); }, "S1 G1 36x15=540 | S1 G2 12x73=876 | S2 G1 0x15=0 | S2 G2 2x73=146"},
        {[&] {
             // The procedure changes the cost only and leaves the quantity to its caller: (36 x 15
             // + 4 x 35) / 40 = 17, while S1 still shows 36 pieces, now worth 612. W2 in the next
             // step brings the 4 pieces in at that cost.
             conn->exec(QStringLiteral("Exec P_UpdateCostPrice :GoodsNo,:BuyQty,:BuyPrice,:InOutFlag"),
                        NamedParams{{"GoodsNo", "G1"}, {"BuyQty", 4.0}, {"BuyPrice", 35.0}, {"InOutFlag", 0}});
         },
         "S1 G1 36x17=612 | S1 G2 12x73=876 | S2 G1 0x17=0 | S2 G2 2x73=146"},
        {[&] { post("W2", 0, false); }, "S1 G1 40x17=680 | S1 G2 12x73=876 | S2 G1 0x17=0 | S2 G2 2x73=146"},
        // 5 in at 30 and 5 out at 10 leave the quantity and add 100 to the value: the store's row,
        // which the posting does not move, and the other store's take the cost all the same
        {[&] { post("W4", 0, true); }, "S1 G1 40x19.5=780 | S1 G2 12x73=876 | S2 G1 0x19.5=0 | S2 G2 2x73=146"},
    };
    for (const Step &step : steps) {
        step.run();
        EXPECT_EQ(rows(), QString::fromUtf8(step.rows));
    }
}

// An issue checks the stock it leaves: a cell already below zero that the document does not lower
// lets it through untouched; a refusal of the stock procedure inside the caller's transaction
// takes back its own writes only, and the transaction goes on.
TEST_P(PostingsTest, IssuesCheckTheStockTheyLeave)
{
    booksNeedNotBalance("the case posts documents it wrote by hand, unapproved");
    const Session s = session();
    // The goods total of 4 is the sum of its cells, 6 and -2. The negative cell is not on W2, so
    // it must not block the issue.
    conn->execBatch(QStringLiteral(
        "INSERT INTO CKJHCheck (OrderNo, SupplierNo, StoreNo) VALUES ('W2', 'SP1', 'S1');"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price) VALUES ('W2', 1, 'G1', 3, 14);"
        "INSERT INTO CKJHCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('W2', 1, 'C1', 'Z1', 3);"
        "INSERT INTO CKCurrStore (StoreNo, GoodsNo, Quantity) VALUES ('S1', 'G1', 4);"
        "INSERT INTO CKCurrStoreCS (StoreNo, GoodsNo, ColorNo, SizeNo, Quantity) VALUES ('S1', 'G1', 'C1', 'Z1', 6);"
        "INSERT INTO CKCurrStoreCS (StoreNo, GoodsNo, ColorNo, SizeNo, Quantity) VALUES ('S1', 'G1', 'C2', 'Z2', -2)"));
    // Takes 3 from C1/Z1 and from the total, with negative stock refused. Judging every cell of
    // the goods instead of those the document lowers would stop here because of C2/Z2.
    PostDetailStock(s, QStringLiteral("frmCKJHCheck"), QStringLiteral("CKJHCheck"), QStringLiteral("CKJHCheckDetail"),
                    QStringLiteral("CKJHCheckDetailCS"), QStringLiteral("W2"), 1, false);
    EXPECT_EQ(stock(QStringLiteral("G1")), 1);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z1")), 3);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C2"), QStringLiteral("Z2")), -2);

    // the same issue again would leave the goods total at -2: refused, the stock as it was
    const test::DatabaseSnapshot before = snapshot();
    {
        Transaction t(*conn);
        // The cell would pass this time, 3 - 3 = 0, but the total would go from 1 to -2. The
        // outputs give the refusal, the stock on hand and the goods name, so the caller can build
        // its message from them.
        const ProcedureCall r = conn->call(QStringLiteral("P_UpdateCKStock"), Params{"W2", 1, 1, 0, -1, "CKJHCheck", 0, QString()});
        EXPECT_EQ(r.outputs.value(0).toInt(), 1);
        EXPECT_EQ(r.outputs.value(1).toDouble(), 1);
        EXPECT_EQ(r.outputs.value(2).toString(), QStringLiteral("衬衫"));
        EXPECT_EQ(stock(QStringLiteral("G1")), 1);
        // A write after the refusal, in the same transaction: if the procedure had rolled back or
        // broken the caller's transaction, this row would not be there after the commit.
        conn->exec(QStringLiteral("UPDATE CKJHCheck SET Memo='checked' WHERE OrderNo='W2'"));
        t.commit();
    }
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKJHCheck WHERE OrderNo='W2' AND Memo='checked'")), 1);
    // Removes the one change the transaction made on purpose, so that the snapshot can show that
    // nothing else differs.
    conn->exec(QStringLiteral("UPDATE CKJHCheck SET Memo=NULL WHERE OrderNo='W2'"));
    EXPECT_EQ(snapshot(), before);
    // told that its caller rolls the action back, but called outside a transaction: it takes
    // back its own writes all the same
    const ProcedureCall r = conn->call(QStringLiteral("P_UpdateCKStock"), Params{"W2", 1, 1, 0, -1, "CKJHCheck", 0, QString(), 0, 1});
    EXPECT_EQ(r.outputs.value(0).toInt(), 1);
    // No transaction surrounds this call, so anything the procedure had written before it refused
    // would still be in the tables.
    EXPECT_EQ(snapshot(), before);
}

// The procedures of one goods or cell judge stock at the quantity precision: 0.1 and then 0.2 out
// of 0.3 (a hair below zero in binary) go through with negative stock refused, and so does 25 out
// of an older set's 24.999999999999996; 0.0001 more than is left is refused and writes nothing.
TEST_P(PostingsTest, OneGoodsProceduresTakeOutWhatStockShows)
{
    booksNeedNotBalance("the case drives the procedures on stock rows of its own, no document behind them");
    // An opening stock and the quantities then taken out one after another. Each has to be
    // accepted, and together they use up the stock.
    struct Case {
        const char *name;
        double held;
        QList<double> outs;
    } cases[] = {
        {"0.3 then 0.1 + 0.2", 0.3, {0.1, 0.2}},
        {"0.7 then 0.1 x 7", 0.7, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}},
        {"1.1 - 0.3 - 0.8", 1.1, {0.3, 0.8}},
        {"24.999999999999996 then 25", 24.999999999999996, {25}},
    };
    // Both helpers issue with negative stock refused, but they report differently: this one gives
    // 0 for done and 1 for refused, the one for cells 0 and -1.
    const auto goodsOut = [&](double q) {
        return conn->call(QStringLiteral("P_InOutCurrStock"), Params{"G2", "S1", q, 1, 1}).outputs.value(0).toInt();
    };
    const auto cellOut = [&](double q) {
        return conn->call(QStringLiteral("P_InOutCurrStockCS"), Params{"G1", "S1", "C1", "Z1", q, 1, 1}).returnValue.toInt();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves one row in each table, so each case starts clean.
        conn->exec(QStringLiteral("DELETE FROM CKCurrStore"));
        conn->exec(QStringLiteral("DELETE FROM CKCurrStoreCS"));
        conn->exec(QStringLiteral("INSERT INTO CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount) VALUES ('S1', 'G2', ?, 0, 0)"), Params{c.held});
        conn->exec(QStringLiteral("INSERT INTO CKCurrStoreCS (StoreNo, GoodsNo, ColorNo, SizeNo, Quantity) VALUES ('S1', 'G1', 'C1', 'Z1', ?)"),
                   Params{c.held});
        for (const double q : c.outs) {
            EXPECT_EQ(goodsOut(q), 0);
            EXPECT_EQ(cellOut(q), 0);
        }
        // Sums of binary fractions may leave a trace of a difference, so the end stock is compared
        // with a tolerance. It is far below the smallest quantity step of 0.0001, so a real
        // remainder would still fail.
        EXPECT_LT(std::abs(stock(QStringLiteral("G2"))), 1e-9);
        EXPECT_LT(std::abs(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z1"))), 1e-9);
    }
    // 0.2 left, 0.2001 asked
    conn->exec(QStringLiteral("UPDATE CKCurrStore SET Quantity=?"), Params{0.3 - 0.1});
    // No WHERE is needed, as the last round of the loop left a single row in each table. In binary
    // 0.3 - 0.1 is 0.19999999999999998, so the stock is itself a hair under the 0.2 it shows.
    conn->exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=?"), Params{0.3 - 0.1});
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(goodsOut(0.2001), 1);
    EXPECT_EQ(cellOut(0.2001), -1);
    EXPECT_EQ(snapshot(), before);
}

// P_UpdateCostPrice averages only into and by a stock above zero at the quantity precision: a stock
// left a hair of nothing by binary sums is no divisor (a return of all there was keeps the cost, a
// receipt into it brings its own price), while one quantity step is stock.
TEST_P(PostingsTest, TheOneGoodsCostNeverDividesByAHair)
{
    checkBooksThenOwnRows("the case drives the procedure on stock rows of its own, no document behind them");
    // inOut 0 is a receipt and 1 a return. In the first case 0.1 + 0.2 - 0.3 leaves about 5.6e-17
    // in binary; dividing the remaining value of 3 - 3.6 = -0.6 by it would give a cost near
    // -1e16. With a real remainder the average holds even when it turns negative: (100 - 108) / 1
    // = -8. One step of 0.0001 still counts as stock, so there the cost is 80.001 / 2.0001 and not
    // 40.
    const struct {
        const char *name;
        double held, cost, quantity, price;
        int inOut;
        double expected;
    } cases[] = {
        {"0.1 + 0.2 held, 0.3 back at 12", 0.1 + 0.2, 10, 0.3, 12, 1, 10},
        {"0.1 + 0.2 held, 0.3 back at 10", 0.1 + 0.2, 10, 0.3, 10, 1, 10},
        {"1.1 + 2.2 - 3.3 + 1 + 2 held, 3 back at 12", 1.1 + 2.2 - 3.3 + 1 + 2, 10, 3, 12, 1, 10},
        {"a hair above zero held, 1 in at 10", 0.1 + 0.2 - 0.3, 20, 1, 10, 0, 10},
        {"a hair below zero held, 1 in at 10", 0.3 - 0.1 - 0.2, 20, 1, 10, 0, 10},
        {"10 held at 10, 9 back at 12", 10, 10, 9, 12, 1, -8},
        {"one step held at 10, 2 in at 40", 0.0001, 10, 2, 40, 0, (0.0001 * 10 + 80) / 2.0001},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        conn->exec(QStringLiteral("DELETE FROM CKCurrStore WHERE GoodsNo='G2'"));
        conn->exec(QStringLiteral("UPDATE JBGoods SET CostPrice=? WHERE GoodsNo='G2'"), Params{c.cost});
        // The row starts with the same cost as the goods and with an amount that matches its
        // quantity.
        conn->exec(QStringLiteral("INSERT INTO CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount) VALUES ('S1', 'G2', ?, ?, ?)"),
                   Params{c.held, c.cost, c.held * c.cost});
        conn->exec(QStringLiteral("Exec P_UpdateCostPrice :GoodsNo,:BuyQty,:BuyPrice,:InOutFlag"),
                   NamedParams{{"GoodsNo", "G2"}, {"BuyQty", c.quantity}, {"BuyPrice", c.price}, {"InOutFlag", c.inOut}});
        EXPECT_NEAR(num(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='G2'")), c.expected, 1e-9);
        // The procedure has to restate the store's row along with the goods, otherwise stock value
        // and goods cost would drift apart.
        EXPECT_NEAR(num(QStringLiteral("SELECT CostPrice FROM CKCurrStore WHERE GoodsNo='G2'")), c.expected, 1e-9);
    }
}

// Status look-ups and deletes by number.
TEST_P(PostingsTest, LookupsAndDeletes)
{
    const Session s = session();
    const QString order = saveOrder(1, {{QStringLiteral("G2"), 5, 30, {}}});
    Document d(s, purchaseOrderKind());
    d.load(order);
    d.approve();
    // Approving the order created a receipt and stored its number on the order; the look-ups below
    // start from that number.
    const QString receipt = GetOrderFieldValue(s, QStringLiteral("JHOrder"), QStringLiteral("CKJHCheckOrderNO"), order);
    EXPECT_TRUE(FindSettledSource(s, QStringLiteral("CKJHCheck"), QStringLiteral("JHOrder"), QStringLiteral("CKJHCheckOrderNO"), receipt));
    EXPECT_FALSE(FindCollatedSource(s, QStringLiteral("CKJHCheck"), QStringLiteral("JHOrder"), QStringLiteral("CKJHCheckOrderNO"), receipt));
    // A number that matches no order counts as flag not set and raises no error.
    EXPECT_FALSE(IsOrderFlagSet(s, QStringLiteral("JHOrder"), QStringLiteral("CheckFlag"), QStringLiteral("none")));
    // Finds the receipt by the order it was made from, through BillOrderNo, where the call above
    // goes by the document's own number.
    EXPECT_TRUE(IsBillOrderFlagSet(s, QStringLiteral("CKJHCheck"), QStringLiteral("CheckFlag"), order));
    const SourceOrderState st = GetSourceOrderState(s, QStringLiteral("CKJHCheck"), QStringLiteral("JHOrder"), receipt);
    EXPECT_EQ(st.checkFlag, 1);
    EXPECT_EQ(st.finishFlag, 1);
    // without BillOrderNo the receipt counts as the user's own
    UpdateOrderField(s, QStringLiteral("CKJHCheck"), receipt, QStringLiteral("BillOrderNo"), QString());
    // The same question as before, now answered with no: BillOrderNo is the only link from the
    // receipt to its order, and it has just been emptied.
    EXPECT_FALSE(FindSettledSource(s, QStringLiteral("CKJHCheck"), QStringLiteral("JHOrder"), QStringLiteral("CKJHCheckOrderNO"), receipt));
    // Losing the link doesn't make the receipt free to delete; it is still approved, and that
    // alone refuses it.
    EXPECT_EQ(thrownBy([&] {
                  DeleteOrderRowsCS(s, QStringLiteral("CKJHCheck"), QStringLiteral("CKJHCheckDetail"), QStringLiteral("CKJHCheckDetailCS"),
                                    QStringLiteral("OrderNo"), receipt, false);
              }).text(),
              QStringLiteral("该单已审核，不允许操作！"));
    // A table name can't be bound as a parameter, so the routine has to turn down anything that
    // isn't a plain name before it builds the statement. JBGoods is still needed by the checks
    // that follow.
    EXPECT_EQ(thrownBy([&] { UpdateOrderField(s, QStringLiteral("JHOrder; DROP TABLE JBGoods"), order, QStringLiteral("Memo"), QString()); }).kind(),
              DbError::Kind::General);
    EXPECT_TRUE(FindLineBelowCost(s, true, QStringLiteral("CKJHCheckDetail"), receipt).isEmpty());
    conn->exec(QStringLiteral("UPDATE CKJHCheckDetail SET CKPrice=99 WHERE OrderNo=?"), Params{receipt});
    // With true the line price is held against CKPrice: 30 is below 99, so the line is named by
    // code and goods name. An empty result means that no line is below cost. With false, as in the
    // next check, the 99 is not what the price is compared with.
    EXPECT_EQ(FindLineBelowCost(s, true, QStringLiteral("CKJHCheckDetail"), receipt), QStringLiteral("[A002]裤子"));
    EXPECT_TRUE(FindLineBelowCost(s, false, QStringLiteral("CKJHCheckDetail"), receipt).isEmpty());
    EXPECT_TRUE(IsPrepayUnclaimed(s, QStringLiteral("CKJHCheck"), order, QStringLiteral("X")));
    conn->exec(QStringLiteral("UPDATE CKJHCheck SET OrderPreAmt=10, BillOrderNo=? WHERE OrderNo=?"), Params{order, receipt});
    // The receipt now carries a prepayment of 10 for the order, so another document, X, finds it
    // claimed. The last argument is the document that asks, and its own claim doesn't count, which
    // is why the receipt itself gets true.
    EXPECT_FALSE(IsPrepayUnclaimed(s, QStringLiteral("CKJHCheck"), order, QStringLiteral("X")));
    EXPECT_TRUE(IsPrepayUnclaimed(s, QStringLiteral("CKJHCheck"), order, receipt));
}

// A document goes with its lines and cells, and no other document's rows.
TEST_P(PostingsTest, DeletesADocumentWhole)
{
    const Session s = session();
    conn->execBatch(QStringLiteral(
        "INSERT INTO CKJHCheck (OrderNo, SupplierNo, StoreNo) VALUES ('W1', 'SP1', 'S1');"
        "INSERT INTO CKJHCheck (OrderNo, SupplierNo, StoreNo) VALUES ('W2', 'SP1', 'S1');"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price) VALUES ('W1', 1, 'G1', 3, 14);"
        "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price) VALUES ('W2', 1, 'G1', 2, 14);"
        "INSERT INTO CKJHCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('W1', 1, 'C1', 'Z1', 3);"
        "INSERT INTO CKJHCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('W2', 1, 'C1', 'Z1', 2)"));
    const QStringList tables{QStringLiteral("CKJHCheck"), QStringLiteral("CKJHCheckDetail"), QStringLiteral("CKJHCheckDetailCS")};
    // Lists which document numbers are left in each table; a table with no rows shows just its
    // name and the colon.
    const auto rows = [&] {
        QStringList out;
        for (const QString &t : tables) {
            const Dataset d = conn->query(QStringLiteral("SELECT OrderNo FROM %1 ORDER BY OrderNo").arg(t));
            QStringList numbers;
            for (int r = 0; r < d.rowCount(); ++r)
                numbers << d.value(r, 0).toString();
            out << t + QLatin1Char(':') + numbers.join(u',');
        }
        return out.join(u' ');
    };
    DeleteOrderRowsCS(s, tables.at(0), tables.at(1), tables.at(2), QStringLiteral("OrderNo"), QStringLiteral("W1"), false);
    EXPECT_EQ(rows(), QStringLiteral("CKJHCheck:W2 CKJHCheckDetail:W2 CKJHCheckDetailCS:W2"));
    // This variant isn't given a cell table, so W2 loses its header and lines while its cell row
    // stays. Documents with colour and size cells need the variant used above.
    DeleteOrderRows(s, tables.at(0), tables.at(1), QStringLiteral("OrderNo"), QStringLiteral("W2"), false);
    EXPECT_EQ(rows(), QStringLiteral("CKJHCheck: CKJHCheckDetail: CKJHCheckDetailCS:W2"));
}

// Cases written with TEST_P run only once their suite is instantiated; this line does that for the
// database engines.
TAVRO_INSTANTIATE_ENGINES(PostingsTest);
