/*
 * Checks the books-balance checker itself: books that balance are damaged in one known way at a
 * time, and the checker has to report that damage. The fixture builds the sound books, partly
 * through a document's own save and approval and partly by direct SQL. The test then takes each
 * case of a table through the same round: open a transaction, run the case's SQL, collect the
 * faults, roll back, look for the expected text. The cases share one database, so each relies on
 * the rollback before it, and a check for no faults stands before and after the whole round.
 */
#include "documentfixture.h"
#include "tavro/test/booksbalance.h"

#include <algorithm>

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;

namespace {

// Books that balance: opening stock, an approved sales delivery, a stored-value card topped up
// with 150 that paid 30 at a till, a count entry.
class BooksBalanceTest : public DocumentTest {
protected:
    // Runs before the test body and leaves books whose figures the cases count on. The delivery
    // goes through the document engine, so its postings are real; the card, till sale and count
    // entry are plain rows, so their sums have to agree by hand.
    void SetUp() override
    {
        DocumentTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so this one has to return by
        // itself or it would go on to build books for a test that is not to run.
        if (IsSkipped())
            return;
        // Opening stock comes before the delivery that draws on it. The cases rely on its figures:
        // G1's opening line holds 300, which is why raising it by one is expected to read
        // "Quantity 301, cells 300".
        stockUp();
        Document d(session(), salesDeliveryKind());
        // These lines give the delivery its total of 270, which the cases repeat as "lines'
        // SaleAmount 270" and "owed 270"; the settlement of 280 is chosen to lie just above it.
        // Other lines here would mean changing those texts too.
        fill(d, 0, kLines);
        d.save();
        d.approve();
        // The sums agree across the rows: the card holds 0 issued + 150 topped up - 30 paid = 120;
        // the sale's line of 1 x 30 equals its header amount, its takings and its card payment;
        // the count entry's 40 and quantity 2 match between header, line and cell. Neither the
        // sale nor the count entry changes a stock row here, and the test's first check expects no
        // fault from that.
        conn->execBatch(QStringLiteral(
            "INSERT INTO QTCards (CardNo, CardsCode, CardType, Amount) VALUES ('1', 'V1', '储值卡', 120);"
            "INSERT INTO QTAddCardAmount (AddCardNo, CardsCode, EndAmount, InAmount, GiveAmount, Amount) VALUES ('000001', 'V1', 0, 150, 0, 150);"
            "INSERT INTO QTSaleOrder (OrderNo, StoreNo, CardCode, CardAmount, Amount, RealAmount) VALUES ('T1', 'S1', 'V1', 30, 30, 30);"
            "INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, Amount) "
            "VALUES ('T1', 1, 'G2', '001', '001', 1, 30, 30);"
            // A count entry of two G1 in C1/Z1, not yet approved.
            "INSERT INTO CKSaveCheck (OrderNo, StoreNo, CKAmount) VALUES ('E1', 'S1', 40);"
            "INSERT INTO CKSaveCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES ('E1', 1, 'G1', 2, 40);"
            "INSERT INTO CKSaveCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('E1', 1, 'C1', 'Z1', 2)"));
    }
};

} // namespace

// Each kind of broken row a shop's books can hold is found, named by its table and key; the
// books as the postings left them hold none.
TEST_P(BooksBalanceTest, EachKindOfBrokenRowIsFound)
{
    // Stops the test at once if the books are not sound to begin with, since a fault already
    // present could satisfy a case whose own damage went unnoticed.
    ASSERT_EQ(test::booksBalanceFaults(*conn), std::vector<QString>{});
    // Each case holds a label for the failure output, one or more SQL statements parted by
    // semicolons, and a piece of the fault text they must cause. The figures follow from the SQL:
    // a receipt line of 20 and its red copy's -15 leave 5 where nothing should remain; 5 in cash
    // on top of 30 by card makes 35 against takings of 30; a return-out of 50 counts as -50 owed,
    // so 20 paid on it is the wrong way. Lines collating 0 move no money, which leaves the wrong
    // partner or document state as the thing to find.
    const struct {
        const char *what, *sql, *found;
    } cases[] = {
        {"a stock row without cells", "INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity, CostPrice, Amount) VALUES ('G2', 'S2', 5, 20, 100)",
         "CKCurrStore G2 in S2: goods stock differs from the sum of its colour x size cells"},
        {"cost and value both 0", "UPDATE CKCurrStore SET CostPrice=0, Amount=0 WHERE GoodsNo='G2'",
         "CKCurrStore G2 in S1: stock value differs from quantity x its goods' cost"},
        {"goods and cells moved by the same wrong amount",
         "UPDATE CKCurrStore SET Quantity=Quantity+1, Amount=(Quantity+1)*20 WHERE GoodsNo='G2';"
         "UPDATE CKCurrStoreCS SET Quantity=Quantity+1 WHERE GoodsNo='G2'",
         "CKCurrStore G2 in S1: goods stock differs from the opening stock plus the approved movements"},
        {"a unit moved between cells",
         "UPDATE CKCurrStoreCS SET Quantity=Quantity-1 WHERE GoodsNo='G1' AND ColorNo='C1' AND SizeNo='Z1';"
         "UPDATE CKCurrStoreCS SET Quantity=Quantity+1 WHERE GoodsNo='G1' AND ColorNo='C2' AND SizeNo='Z2'",
         "CKCurrStoreCS G1 in S1 cell C1/Z1: cell stock differs from the opening stock plus the approved movements"},
        {"a delivery's goods value left off its header", "UPDATE CKXSCheck SET SaleAmount=0",
         ": header total differs from the sum of its lines: SaleAmount 0, lines' SaleAmount 270"},
        {"card value no top-up explains", "UPDATE QTCards SET Amount=Amount+10",
         "QTCards V1: card balance differs from its issue and top-ups less its card payments: Amount 130, issued + top-ups - payments 120"},
        {"a card issued with a value, the value taken off",
         "INSERT INTO QTCards (CardNo, CardsCode, CardType, Amount, SendAmount) VALUES ('2', 'V2', '储值卡', 0, 40)",
         "QTCards V2: card balance differs from its issue and top-ups less its card payments: Amount 0, issued + top-ups - payments 40"},
        {"a top-up of no card", "INSERT INTO QTAddCardAmount (AddCardNo, CardsCode, Amount) VALUES ('000002', 'V9', 50)",
         "QTAddCardAmount V9: card money booked to no card"},
        {"a delivery shown paid that no receipt collates", "UPDATE CKXSCheck SET PayAmount=10",
         ": settled amount differs from the approved collations naming it: PayAmount 10, approved lines' NowCollated 0"},
        {"a delivery settled beyond what it owes", "UPDATE CKXSCheck SET AdjustAmount=280",
         ": settled amount exceeds what the document owes: PayAmount + AdjustAmount 280, owed 270"},
        {"a return-out settled the wrong way",
         "INSERT INTO CKJHCheck (OrderNo, SupplierNo, InOutTypeNo, Amount, PayAmount) VALUES ('R9', 'SP1', 2, 50, 20)",
         "CKJHCheck R9: settled amount exceeds what the document owes: PayAmount + AdjustAmount 20, owed -50"},
        {"a collated delivery deleted under its receipt",
         "INSERT INTO XSReceive (OrderNo, ClientNo, PayType, CheckFlag, Amount) VALUES ('SK9', 'CL1', 1, 1, 0);"
         "INSERT INTO XSReceiveDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust) VALUES ('SK9', 1, 'XC9', 1, 20, 0)",
         "XSReceive SK9 line 1 (XC9): approved collation of a document that is not there"},
        {"a reversed receipt's line naming a delivery gone that its red copy does not take back whole",
         "INSERT INTO XSReceive (OrderNo, ClientNo, PayType, CheckFlag, HasRed, Amount) VALUES ('SK9', 'CL1', 1, 1, 1, 0);"
         "INSERT INTO XSReceiveDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust) VALUES ('SK9', 1, 'XC9', 1, 20, 0);"
         "INSERT INTO XSReceive (OrderNo, ClientNo, PayType, CheckFlag, RedFlag, Amount) VALUES ('SK10', 'CL1', 1, 1, 1, 0);"
         "INSERT INTO XSReceiveDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust) VALUES ('SK10', 1, 'XC9', 1, -15, 0)",
         "XSReceive (XC9): reversed collations of a document that is not there do not net to nothing: collated and written off 5, nothing 0"},
        {"an advance below zero", "UPDATE JBClient SET AdvanceAmount=-50", "JBClient CL1: advance below zero: AdvanceAmount -50, at least 0"},
        {"a count entry's total left off its header", "UPDATE CKSaveCheck SET CKAmount=0",
         "CKSaveCheck E1: header total differs from the sum of its lines: CKAmount 0, lines' CKAmount 40"},
        {"a count entry's line beside its cells", "UPDATE CKSaveCheckDetail SET Quantity=3",
         "CKSaveCheckDetail E1 line 1 (G1): line quantity differs from the sum of its colour x size cells: Quantity 3, cells 2"},
        {"a count entry's header gone", "DELETE FROM CKSaveCheck", "CKSaveCheckDetail E1 line 1 (G1): line without its header"},
        {"a count entry's line gone, its cells kept", "DELETE FROM CKSaveCheckDetail",
         "CKSaveCheckDetailCS E1 line 1 cell C1/Z1: colour x size cell without its line"},
        {"a till sale's line gone", "DELETE FROM QTSaleOrderDetail",
         "QTSaleOrder T1: header total differs from the sum of its lines: Amount 30, lines' Amount 0"},
        {"a till sale's header gone", "DELETE FROM QTSaleOrder", "QTSaleOrderDetail T1 line 1 (G2): line without its header"},
        {"an opening stock line beside its cells", "UPDATE CKInitStoreDetail SET Quantity=Quantity+1 WHERE GoodsNo='G1'",
         "line quantity differs from the sum of its colour x size cells: Quantity 301, cells 300"},
        {"an opening stock's total left off its header", "UPDATE CKInitStore SET CKAmount=CKAmount+1",
         ": header total differs from the sum of its lines: CKAmount"},
        {"an opening stock's header gone", "DELETE FROM CKInitStore", "line without its header"},
        {"a count entry's listed amount left off its header", "UPDATE CKSaveCheckDetail SET Amount=60",
         "CKSaveCheck E1: header total differs from the sum of its lines: Amount 0, lines' Amount 60"},
        {"an opening stock's listed amount left off its header", "UPDATE CKInitStore SET Amount=COALESCE(Amount,0)+7",
         ": header total differs from the sum of its lines: Amount"},
        {"a till sale's takings beside its amount and round-off", "UPDATE QTSaleOrder SET AdjustAmount=2",
         "QTSaleOrder T1: till sale's takings differ from its amount less the round-off: RealAmount 30, Amount - AdjustAmount 28"},
        {"a till sale paid more than it took", "UPDATE QTSaleOrder SET CashAmount=5",
         "QTSaleOrder T1: till sale's takings differ from what paid them: RealAmount 30, cash + card + bank card + voucher + WeChat 35"},
        {"a receipt's line collating another client's delivery",
         "INSERT INTO JBClient (ClientNo, ClientCode, ClientName) VALUES ('CL2', 'KH02', '客户乙');"
         "INSERT INTO XSReceive (OrderNo, ClientNo, PayType, CheckFlag, Amount) VALUES ('SK9', 'CL2', 1, 1, 0);"
         "INSERT INTO XSReceiveDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount) "
         "SELECT 'SK9', 1, OrderNo, 1, 0, 0, 0 FROM CKXSCheck",
         "approved collation of another partner's document"},
        {"a receipt's line collating a delivery not approved",
         "INSERT INTO CKXSCheck (OrderNo, ClientNo, InOutTypeNo, Amount, CheckFlag) VALUES ('XC8', 'CL1', 1, 0, 0);"
         "INSERT INTO XSReceive (OrderNo, ClientNo, PayType, CheckFlag, Amount) VALUES ('SK9', 'CL1', 1, 1, 0);"
         "INSERT INTO XSReceiveDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount) VALUES ('SK9', 1, 'XC8', 1, 0, 0, 0)",
         "XSReceive SK9 line 1 (XC8): approved collation of a document that is not approved"},
        {"a payment's line collating a reversed receipt",
         "INSERT INTO CKJHCheck (OrderNo, SupplierNo, InOutTypeNo, Amount, CheckFlag, HasRed) VALUES ('JC8', 'SP1', 1, 0, 1, 1);"
         "INSERT INTO JHPay (OrderNo, SupplierNo, PayType, CheckFlag, Amount) VALUES ('FK9', 'SP1', 1, 1, 0);"
         "INSERT INTO JHPayDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount) VALUES ('FK9', 1, 'JC8', 1, 0, 0, 0)",
         "JHPay FK9 line 1 (JC8): approved collation of a red copy or a reversed document"},
        {"a plan whose processing order is not counted",
         "INSERT INTO SCMPlan (OrderNo, GoodsNo, Quantity, ManuQuantity, CheckFlag) VALUES ('MP1', 'G1', 10, 0, 1);"
         "INSERT INTO SCManuOrder (OrderNo, GoodsNo, Quantity, MPlanOrderNo, CheckFlag) VALUES ('MO1', 'G1', 4, 'MP1', 1)",
         "SCMPlan MP1: plan's ordered quantity differs from the approved processing orders cut from it: ManuQuantity 0, approved orders' Quantity 4"},
        {"a processing order received with no stock-in",
         "INSERT INTO SCManuOrder (OrderNo, GoodsNo, Quantity, InStoreQty, CheckFlag) VALUES ('MO1', 'G1', 4, 3, 1)",
         "SCManuOrder MO1: processing order's received quantity differs from the approved stock-ins naming it: InStoreQty 3, approved stock-ins' Quantity 0"},
        {"a cost divided by a hair of stock",
         "UPDATE JBGoods SET CostPrice=-10808639105689184 WHERE GoodsNo='G2';"
         "UPDATE CKCurrStore SET CostPrice=-10808639105689184, Amount=COALESCE(Quantity,0)*-10808639105689184 WHERE GoodsNo='G2'",
         "JBGoods G2: goods cost beyond the reach of the prices it was formed from: CostPrice -1.08086391057e+16, reach"},
        {"a goods never bought at a cost beyond the figure range",
         "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice) VALUES ('G9', 'SP9', '新款', 100000000)",
         "JBGoods G9: goods cost beyond the reach of the prices it was formed from: CostPrice 100000000, reach 99999999"},
        {"a card's rest a binary hair off the cent", "UPDATE QTCards SET Amount=120.00000000000003",
         "QTCards V1: stored sum of money off the money grid: Amount 120, on the grid 120"},
        {"a delivery paid whole but for a hair", "UPDATE CKXSCheck SET AdjustAmount=Amount-0.00000000001",
         ": document paid whole to the money grid left open"},
        {"a table the check needs", "DROP TABLE QTAddCardAmount", "QTAddCardAmount: table not found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps a case's damage from reaching the next one. The last case drops a table, so the
        // engine has to undo that on rollback as well.
        Transaction t(*conn);
        conn->execBatch(QString::fromUtf8(c.sql));
        // Read on the same connection and before the rollback, while the uncommitted damage is
        // still visible; the texts are kept for the comparison below.
        const std::vector<QString> faults = test::booksBalanceFaults(*conn);
        t.rollback();
        // Only a part of the fault text. Cases on the delivery begin at the colon because its
        // number is not fixed in this test, and some stop before a figure, as in "CostPrice
        // -1.08086391057e+16, reach".
        const QString found = QString::fromUtf8(c.found);
        // One matching fault is enough, as a single broken row may upset several rules. A miss
        // prints all faults found and lets the remaining cases run.
        EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const QString &f) { return f.contains(found); }))
            << QStringList(faults.begin(), faults.end()).join(QLatin1Char('\n')).toStdString();
    }
    // Shows that the rollbacks brought everything back, the dropped table included; a leftover
    // from an earlier case would turn up here.
    EXPECT_EQ(test::booksBalanceFaults(*conn), std::vector<QString>{});
}

// A TEST_P body needs parameters to run with; this line supplies them for the fixture, and another
// parameterised fixture would need its own.
TAVRO_INSTANTIATE_ENGINES(BooksBalanceTest);
